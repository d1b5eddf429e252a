// The steps of the runner's main loop, each run once per pass on the main thread.

#include <fmt/format.h>

#include <algorithm>

#include "core/logging/log.h"
#include "core/runtime/format.h"
#include "core/testing/memory_report.h"
#include "core/testing/run_state.h"
#include "core/testing/runner.h"

namespace testing {

using runtime::Allocator_Error;

void queue_next_test(Run_State& run, Task_Slot& slot, runtime::Allocator task_allocator) {
    slot.test = run.tests[run.next_test_index];
    slot.test_context.test_seed = run.run_seed;
    slot.test_context.logged_error_count = 0;
    thread::pool_add_task(run.worker_pool, task_allocator, run_test_task, &slot, run.next_test_index);
    run.next_test_index += 1;
}

void collect_finished_tasks(Run_State& run) {
    thread::Task task;
    while (thread::pool_pop_done(run.worker_pool, &task)) {
        Task_Slot* slot = static_cast<Task_Slot*>(task.data);
        const int64_t s = slot->slot_index;
        mem::Tracking_Allocator& tracker = run.slot_trackers[s];

        // A task stopped after its time-out fired is collected only once its
        // worker is gone, so its clean-up can run now if it could not then.
        if (run.cleanup_owed[s]) {
            run.cleanup_owed[s] = false;
            end_t(&slot->test_context);
        }

        if (mem::tracking_allocator_live_count(tracker) > 0 || mem::tracking_allocator_bad_free_count(tracker) > 0) {
            write_memory_report(run.output, tracker, slot->test.package_name, slot->test.test_name);
            const std::string_view report = runtime::byte_buffer_string(run.output_buffer);
            logging::info{report};
            runtime::byte_buffer_reset(run.output_buffer);
        }
        mem::tracking_allocator_reset(tracker);
        runtime::mem_free_all(task.allocator);

        if (run.next_test_index < run.test_count) queue_next_test(run, *slot, task.allocator);
    }
}

void drain_channels(Run_State& run) {
    for (int64_t i = 0; i < run.slot_channels.len; i++) {
        Channel_Event event;
        while (thread::channel_try_recv(run.slot_channels[i].event_channel, &event)) handle_event(run, i, event);
    }
}

void set_failure_reason(Run_State& run, int64_t test_index, std::string_view reason) {
    std::string_view& stored = run.failure_reasons[test_index];
    if (stored.data() != nullptr) safe_delete_string(stored, run.allocator);
    stored = reason;
}

void handle_event(Run_State& run, int64_t slot_index, const Channel_Event& event) {
    Slot_Channel& channel = run.slot_channels[slot_index];
    const int64_t cur = channel.current_test_index;
    switch (event.tag) {
        case Event_Tag::None: break;
        case Event_Tag::New_Test: channel.current_test_index = event.new_test.test_index; break;
        case Event_Tag::State_Change: {
            Test_State& state = run.report.states_by_index[cur];
            // A test stopped by its time-out has been counted already; the final
            // state its task may have sent before it stopped must not count it again.
            if (has_ended(state)) break;
            const Test_State new_state = event.state_change.new_state;
            state = new_state;
            if (new_state == Test_State::Successful) {
                run.passed_count += 1;
                run.finished_count += 1;
            } else if (new_state == Test_State::Failed) {
                if (run.failure_reasons[cur].data() == nullptr) run.failure_reasons[cur] = REASON_UNKNOWN;
                run.failed_count += 1;
                run.finished_count += 1;
            }
            const Test_Entry& entry = run.tests[cur];
            if (Package_Row* row = find_row(run.report, entry.package_name)) {
                row->latest_state = new_state;
                row->latest_test_name = entry.test_name;
                row->line_valid = false;
            }
            break;
        }
        case Event_Tag::Set_Fail_Timeout: {
            const Event_Set_Fail_Timeout& e = event.set_fail_timeout;
            Allocator_Error err = runtime::append(run.pending_timeouts, Fail_Timeout{cur, e.at_time, e.location, slot_index});
            runtime::ensuref(err == Allocator_Error::None, "Error appending to task timeouts: {}", err);
            break;
        }
        case Event_Tag::Log_Message: {
            const Event_Log_Message& e = event.log_message;
            Allocator_Error err =
                runtime::append(run.log_queue, Queued_Log_Message{e.level, e.formatted_text, e.time, run.allocator});
            runtime::ensuref(err == Allocator_Error::None, "Error appending to log messages: {}", err);
            // The last error a test logged is its reason; one that was sent before
            // a time-out stopped the test but arrives after it replaces "Test timed out."
            // like any later error.
            if (e.level >= runtime::Logger_Level::Error) {
                set_failure_reason(run, cur, e.text);
            } else {
                runtime::delete_string(e.text, run.allocator);
            }
            break;
        }
    }
}

void mark_timed_out(Run_State& run, const Fail_Timeout& timeout, runtime::Time now) {
    const int64_t cur = timeout.failing_test_index;
    run.report.states_by_index[cur] = Test_State::Failed;
    if (Package_Row* row = find_row(run.report, run.tests[cur].package_name)) row->line_valid = false;
    set_failure_reason(run, cur, REASON_TIMED_OUT);
    run.failed_count += 1;
    run.finished_count += 1;

    const std::string_view line = format_log_text(runtime::Logger_Level::Error, REASON_TIMED_OUT, TEST_LOGGER_OPTIONS,
                                                  timeout.request_location, now, run.allocator);
    Allocator_Error err =
        runtime::append(run.log_queue, Queued_Log_Message{runtime::Logger_Level::Error, line, now, run.allocator});
    runtime::ensuref(err == Allocator_Error::None, "Error appending to log messages: {}", err);
}

void enforce_fail_timeouts(Run_State& run) {
    for (int64_t k = run.pending_timeouts.len - 1; k >= 0; k--) {
        const Fail_Timeout timeout = run.pending_timeouts[k];
        const runtime::Time now = runtime::now();
        if (runtime::diff(now, timeout.fail_at).nanoseconds > 0) continue;
        runtime::unordered_remove(run.pending_timeouts, k);

        if (has_ended(run.report.states_by_index[timeout.failing_test_index])) continue;
        bool stopped_in_time = false;
        if (!thread::pool_stop_task(run.worker_pool, timeout.failing_test_index, 1, &stopped_in_time)) continue;

        mark_timed_out(run, timeout, runtime::now());
        // The clean-up belongs to the slot that ran this test (names may repeat
        // in a table), and may only run once its worker no longer does.
        Task_Slot& slot = run.task_slots[timeout.slot_index];
        if (stopped_in_time) end_t(&slot.test_context);
        else run.cleanup_owed[timeout.slot_index] = true;
    }
}

namespace {

bool is_due(const Queued_Log_Message& m, runtime::Time cutoff) { return m.kept_back || m.logged_at < cutoff; }

}  // namespace

bool log_lines_due(const Run_State& run, runtime::Time cutoff) {
    for (const Queued_Log_Message& m : run.log_queue) {
        if (is_due(m, cutoff)) return true;
    }
    return false;
}

void write_log_queue(Run_State& run, runtime::Time cutoff) {
    std::stable_sort(run.log_queue.begin(), run.log_queue.end(), queued_message_less);
    int64_t kept = 0;
    for (Queued_Log_Message& m : run.log_queue) {
        if (!is_due(m, cutoff)) {
            m.kept_back = true;
            run.log_queue[kept++] = m;
            continue;
        }
        runtime::byte_buffer_write(run.output_buffer, m.log_line);
        runtime::byte_buffer_write(run.output_buffer, "\n");
        runtime::delete_string(m.log_line, m.line_allocator);
    }
    runtime::write_string(run.err, runtime::byte_buffer_string(run.output_buffer));
    run.log_queue.len = kept;
    runtime::byte_buffer_reset(run.output_buffer);
}

void redraw(Run_State& run, runtime::Time cutoff) {
    fmt::memory_buffer prefix;
    fmt::vformat_to(std::back_inserter(prefix), fmt::string_view(run.redraw_prefix.data(), run.redraw_prefix.size()),
                    fmt::make_format_args(run.finished_count, run.test_count));
    runtime::write_string(run.out, std::string_view(prefix.data(), prefix.size()));
    write_log_queue(run, cutoff);
    draw_frame(run.output, run.report, run.thread_status, run.finished_count, run.test_count);
    runtime::write_string(run.out, runtime::byte_buffer_string(run.output_buffer));
    runtime::byte_buffer_reset(run.output_buffer);
}

}  // namespace testing
