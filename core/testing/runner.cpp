// The runner: set-up, the main loop, the interrupt, the end of the run and
// the release of everything the set-up made.

#include "core/testing/runner.h"

#include <fmt/format.h>
#include <signal.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "core/logging/log.h"
#include "core/runtime/context.h"
#include "core/runtime/format.h"
#include "core/runtime/stderr_lines.h"
#include "core/testing/padding.h"
#include "core/testing/run_state.h"
#include "core/testing/stderr_queue.h"

namespace testing {

using runtime::Allocator_Error;

std::atomic<int32_t> abort_flag{0};

namespace {

void interrupt_handler(int) { abort_flag.fetch_add(1); }

/// Ignores SIGPIPE for the process: a reader that closes its end of a pipe on
/// standard output or standard error must not end the run before its verdict.
/// A write to such a pipe fails with EPIPE instead, and its bytes go nowhere.
void ignore_broken_pipes() { signal(SIGPIPE, SIG_IGN); }

/// Block size of the pool's own records.
constexpr int64_t POOL_MEMORY_BLOCK = 16 * 1024;
/// Block size of each slot's memory; the first block is kept between tests.
constexpr int64_t SLOT_MEMORY_BLOCK = 4 * 1024 * 1024;
constexpr int64_t OUTPUT_BUFFER_CAPACITY = 32 * 1024;
constexpr int64_t LOG_QUEUE_CAPACITY = 64;
constexpr int64_t FAILED_INDICES_CAPACITY = 64;
constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";

/// Runs whose workers could not all be stopped. Their records stay allocated
/// (a still-running worker may touch them) and reachable from here.
Run_State* abandoned_runs = nullptr;

std::string_view clone_formatted(const fmt::memory_buffer& text, runtime::Allocator a) {
    auto owned = runtime::clone_string(std::string_view(text.data(), text.size()), a);
    return owned.error == Allocator_Error::None ? owned.value : std::string_view{};
}

/// Stops the process with "Error allocating memory for <what>: <error>" when
/// an allocation of the set-up failed; the stop names the caller's line.
void ensure_allocated(Allocator_Error err, std::string_view what,
                      runtime::Source_Code_Location location = VESK_CALLER_LOCATION) {
    if (err != Allocator_Error::None) [[unlikely]] {
        runtime::formatted_assertion_failure("Error allocating memory for {}: {}", fmt::make_format_args(what, err),
                                             location);
    }
}

/// The same for item #`index` of a per-slot set.
void ensure_allocated(Allocator_Error err, std::string_view what, int64_t index,
                      runtime::Source_Code_Location location = VESK_CALLER_LOCATION) {
    if (err != Allocator_Error::None) [[unlikely]] {
        runtime::formatted_assertion_failure("Error allocating memory for {} #{}: {}",
                                             fmt::make_format_args(what, index, err), location);
    }
}

/// Stores what the set-up made in `target`, or stops the process as
/// `ensure_allocated` does when making it failed.
template <class T>
void take_made(T& target, runtime::With_Error<T> made, std::string_view what,
               runtime::Source_Code_Location location = VESK_CALLER_LOCATION) {
    ensure_allocated(made.error, what, location);
    target = made.value;
}

void set_up(Run_State& run) {
    const runtime::Allocator a = run.allocator;
    run.test_count = run.tests.len;
    const int64_t processors = get_nprocs();
    run.worker_count = processors < run.test_count ? processors : run.test_count;
    if (run.worker_count < 1) run.worker_count = 1;
    const int64_t slots = run.worker_count;

    ensure_allocated(mem::rollback_stack_init(run.pool_memory, POOL_MEMORY_BLOCK, a), "thread pool");
    thread::pool_init(run.worker_pool, mem::rollback_stack_allocator(run.pool_memory), slots);

    take_made(run.slot_channels, runtime::make_slice<Slot_Channel>(slots, a), "update channels");
    for (int64_t i = 0; i < slots; i++) {
        auto made = thread::channel_make<Channel_Event>(a, EVENT_CHANNEL_CAPACITY);
        ensure_allocated(made.error, "update channel", i);
        run.slot_channels[i].event_channel = made.value;
    }

    runtime::byte_buffer_init(run.output_buffer, OUTPUT_BUFFER_CAPACITY, a);
    run.output = runtime::byte_buffer_writer(run.output_buffer);

    take_made(run.report, make_report(run.tests, a), "test report");

    // Moves up over the last frame (its rows and the status line), erases to
    // the end of the screen and sets the window title; formatted again with
    // (finished, total) for every frame.
    fmt::memory_buffer text;
    fmt::format_to(std::back_inserter(text), "\x1b[{}F\x1b[J{}", run.report.rows.len + 1,
                   "\x1b]2;Vesk test runner ({}/{})\x1b\\");
    run.redraw_prefix = clone_formatted(text, a);
    runtime::ensure(!run.redraw_prefix.empty(), "Error allocating ANSI redraw string.");

    text.clear();
    fmt::memory_buffer count;
    fmt::format_to(std::back_inserter(count), "{} thread{}", run.worker_count, run.worker_count == 1 ? "" : "s");
    fmt::format_to(std::back_inserter(text), "{}",
                   Left_Justified{std::string_view(count.data(), count.size()), run.report.package_column_width + 26});
    run.thread_status = clone_formatted(text, a);
    runtime::ensure(!run.thread_status.empty(), "Error allocating thread count status string.");

    take_made(run.task_slots, runtime::make_slice<Task_Slot>(slots, a), "task data slots");
    take_made(run.slot_stacks, runtime::make_slice<mem::Rollback_Stack>(slots, a), "task allocators");
    take_made(run.slot_trackers, runtime::make_slice<mem::Tracking_Allocator>(slots, a), "memory trackers");
    take_made(run.cleanup_owed, runtime::make_slice<bool>(slots, a), "owed task clean-ups");
    for (int64_t i = 0; i < slots; i++) {
        ensure_allocated(mem::rollback_stack_init(run.slot_stacks[i], SLOT_MEMORY_BLOCK, a), "task allocator", i);
        mem::tracking_allocator_init(run.slot_trackers[i], mem::rollback_stack_allocator(run.slot_stacks[i]), a);
    }

    take_made(run.pending_timeouts, runtime::make_dynamic_array<Fail_Timeout>(slots, a), "task timeouts");
    take_made(run.failure_reasons, runtime::make_slice<std::string_view>(run.test_count, a), "failed test reasons");
    take_made(run.log_queue, runtime::make_dynamic_array<Queued_Log_Message>(LOG_QUEUE_CAPACITY, a),
              "log message queue");
    take_made(run.failed_indices, runtime::make_dynamic_array<int64_t>(FAILED_INDICES_CAPACITY, a),
              "sorted failed test reasons");
    ensure_allocated(stderr_queue_init(run.stderr_lines, a), "standard error line queue");

    run.run_seed = runtime::read_cycle_counter();
}

/// Queues the first tests, shows the first frame and the notices, starts the workers.
void start(Run_State& run) {
    for (int64_t i = 0; i < run.worker_count && run.next_test_index < run.test_count; i++) {
        Task_Slot& slot = run.task_slots[i];
        slot.slot_index = i;
        slot.test_context.event_sender = run.slot_channels[i].event_channel;
        slot.test_context.message_allocator = run.allocator;
        queue_next_test(run, slot, mem::tracking_allocator(run.slot_trackers[i]));
    }

    setup_signal_handler();

    // From the first frame to the end of the run, other code's lines for
    // standard error wait for the next frame instead of landing under this one.
    run.replaced_sink = runtime::set_stderr_line_sink({stderr_queue_proc, &run.stderr_lines});
    runtime::write_string(run.out, HIDE_CURSOR);
    draw_frame(run.out, run.report, run.thread_status, run.finished_count, run.test_count);

    logging::infof("The random seed sent to every test is: {}", run.run_seed);
    logging::infof("Memory tracking is enabled. Tests will log their memory usage if there's an issue.");
    logging::infof("< Final Mem/ Total Mem> <  Peak Mem> (#Free/Alloc) :: [package.test_name]");

    run.run_start_time = runtime::now();
    thread::pool_start(run.worker_pool);
}

void main_loop(Run_State& run) {
    // Lines held back for the next batch keep the loop going until they are out.
    while (thread::pool_num_outstanding(run.worker_pool) != 0 || thread::pool_num_done(run.worker_pool) != 0 ||
           run.log_queue.len > 0) {
        // Lines stamped from here on go out with the next batch (see write_log_queue).
        const runtime::Time cutoff = runtime::now();
        collect_finished_tasks(run);
        drain_channels(run);
        take_stderr_lines(run.stderr_lines, run.log_queue);
        enforce_fail_timeouts(run);
        if (should_abort()) {
            // Events already sent and lines already queued (failure messages
            // and other code's lines for standard error among them) still
            // reach the user, ahead of the notice.
            drain_channels(run);
            take_stderr_lines(run.stderr_lines, run.log_queue);
            write_log_queue(run);
            runtime::write_string(run.err, "\nCaught interrupt signal. Stopping all tests.\n");
            thread::pool_shutdown(run.worker_pool, 1);
            return;
        }
        if (log_lines_due(run, cutoff) || needs_to_redraw(run.report)) redraw(run, cutoff);
    }
}

/// Frees what an event still in a channel owns (only once no worker sends).
void discard_event(Run_State& run, const Channel_Event& event) {
    if (event.tag != Event_Tag::Log_Message) return;
    runtime::delete_string(event.log_message.text, run.allocator);
    runtime::delete_string(event.log_message.formatted_text, run.allocator);
}

/// Releases everything in the reverse order of the set-up. When some worker
/// could not be stopped, what it may still touch (its slot, channel, memory and
/// the pool) is left allocated.
void release_run(Run_State& run, bool workers_stopped) {
    const runtime::Allocator a = run.allocator;
    runtime::destroy(run.failed_indices);
    for (const Queued_Log_Message& m : run.log_queue) runtime::delete_string(m.log_line, m.line_allocator);
    runtime::destroy(run.log_queue);
    stderr_queue_destroy(run.stderr_lines);
    for (std::string_view reason : run.failure_reasons) {
        if (reason.data() != nullptr) safe_delete_string(reason, a);
    }
    runtime::delete_slice(run.failure_reasons, a);
    runtime::destroy(run.pending_timeouts);

    if (workers_stopped) {
        for (int64_t i = 0; i < run.worker_count; i++) {
            mem::tracking_allocator_destroy(run.slot_trackers[i]);
            mem::rollback_stack_destroy(run.slot_stacks[i]);
        }
        runtime::delete_slice(run.cleanup_owed, a);
        runtime::delete_slice(run.slot_trackers, a);
        runtime::delete_slice(run.slot_stacks, a);
        runtime::delete_slice(run.task_slots, a);
    }
    runtime::delete_string(run.thread_status, a);
    runtime::delete_string(run.redraw_prefix, a);
    destroy_report(&run.report);
    runtime::byte_buffer_destroy(run.output_buffer);

    if (!workers_stopped) {
        run.next_abandoned = abandoned_runs;
        abandoned_runs = &run;
        return;
    }
    for (Slot_Channel& sc : run.slot_channels) {
        Channel_Event event;
        while (thread::channel_try_recv(sc.event_channel, &event)) discard_event(run, event);
        thread::channel_destroy(sc.event_channel);
    }
    runtime::delete_slice(run.slot_channels, a);
    thread::pool_destroy(run.worker_pool);
    mem::rollback_stack_destroy(run.pool_memory);
    runtime::mem_free(a, &run);
}

/// Shows the cursor again. Standard output may have reached the terminal
/// through a reader that has gone since (`| head -c 20` passes on the start of
/// a frame, which hides the cursor and may turn line wrapping off); when
/// standard output is no terminal, or its write failed, and standard error is
/// one, the terminal is restored through standard error as well.
void restore_terminal(Run_State& run) {
    const bool shown = runtime::write_string(run.out, SHOW_CURSOR);
    if ((!shown || isatty(STDOUT_FILENO) == 0) && isatty(STDERR_FILENO) != 0) {
        // The whole terminal state a run changes, put back.
        runtime::write_string(run.err, WRAP_ON);
        runtime::write_string(run.err, SHOW_CURSOR);
    }
}

/// Joins the workers, writes the summary, shows the cursor and releases the run.
bool finish(Run_State& run) {
    const bool workers_stopped = thread::pool_join(run.worker_pool);
    const runtime::Duration elapsed = runtime::since(run.run_start_time);

    // No frame follows: later lines go straight out again, and lines queued
    // since the last frame (by stopped workers, say) are written now.
    runtime::set_stderr_line_sink(run.replaced_sink);
    take_stderr_lines(run.stderr_lines, run.log_queue);
    if (run.log_queue.len > 0) write_log_queue(run);

    Summary_Input in{};
    in.counts = {run.test_count, run.finished_count, run.passed_count, run.failed_count};
    in.elapsed = elapsed;
    in.sorted_tests = run.tests;
    in.failure_reasons = run.failure_reasons;
    in.package_column_width = run.report.package_column_width;
    in.test_column_width = run.report.test_column_width;
    compose_summary(run.output, in, run.failed_indices);

    restore_terminal(run);
    runtime::byte_buffer_write(run.output_buffer, "\n");
    runtime::write_string(run.err, runtime::byte_buffer_string(run.output_buffer));
    runtime::byte_buffer_reset(run.output_buffer);

    const bool result = run.passed_count == run.test_count;
    release_run(run, workers_stopped);
    return result;
}

}  // namespace

void setup_signal_handler() { signal(SIGINT, interrupt_handler); }

bool should_abort() { return abort_flag.load(std::memory_order_relaxed) > 0; }

bool test_entry_less(const Test_Entry& a, const Test_Entry& b) {
    // std::string_view compares with char_traits<char>, whose order is that of unsigned bytes.
    if (a.package_name != b.package_name) return a.package_name < b.package_name;
    return a.test_name < b.test_name;
}

bool queued_message_less(const Queued_Log_Message& a, const Queued_Log_Message& b) {
    return runtime::diff(a.logged_at, b.logged_at).nanoseconds > 0;
}

void safe_delete_string(std::string_view reason, runtime::Allocator allocator) {
    if (reason.data() == REASON_UNKNOWN.data() || reason.data() == REASON_TIMED_OUT.data()) return;
    runtime::delete_string(reason, allocator);
}

bool runner(runtime::Slice<Test_Entry> table) {
    ignore_broken_pipes();
    const runtime::Writer out = runtime::stdout_writer();
    const runtime::Writer err = runtime::stderr_writer();
    if (table.len == 0) {
        runtime::write_string(out, "No tests to run.\n");
        return true;
    }
    for (const Test_Entry& e : table) {
        runtime::ensuref(e.test_proc != nullptr, "Test {}.{} has <nil> procedure.", e.package_name, e.test_name);
    }
    std::sort(table.begin(), table.end(), test_entry_less);

    const runtime::Allocator a = runtime::context().allocator;
    runtime::Allocator_Result record = runtime::mem_alloc(a, sizeof(Run_State), alignof(Run_State));
    runtime::ensuref(record.error == Allocator_Error::None, "Error allocating memory for test runner state: {}", record.error);
    Run_State& run = *new (record.memory) Run_State{};
    run.allocator = a;
    run.out = out;
    run.err = err;
    run.tests = table;
    set_up(run);

    // From here on, log calls on this thread queue their lines for the next frame.
    runtime::Context c = runtime::context();
    c.logger = {runner_logger_proc, &run.log_queue, runtime::Logger_Level::Info, RUNNER_LOGGER_OPTIONS};
    runtime::Context_Guard guard(c);

    start(run);
    main_loop(run);
    return finish(run);
}

}  // namespace testing
