#pragma once
// The state of one call of the runner and the steps of its main loop. Kept
// apart from runner.h so that the steps can be exercised one by one.

#include <cstdint>
#include <string_view>

#include "core/mem/rollback_stack.h"
#include "core/mem/tracking_allocator.h"
#include "core/runtime/slice.h"
#include "core/runtime/stderr_lines.h"
#include "core/runtime/time.h"
#include "core/runtime/writer.h"
#include "core/testing/events.h"
#include "core/testing/logger_procs.h"
#include "core/testing/report.h"
#include "core/testing/stderr_queue.h"
#include "core/testing/summary.h"
#include "core/testing/test_context.h"
#include "core/thread/pool.h"

namespace testing {

/// One pending fail time-out.
struct Fail_Timeout {
    int64_t failing_test_index;  // the `current_test_index` of the slot that asked
    runtime::Time fail_at;
    runtime::Source_Code_Location request_location;  // location of the time-out's log line
    int64_t slot_index;  // the slot that asked: its context gets the clean-up after the stop
};

/// Everything one call of the runner owns. Made from the caller's allocator;
/// trivially destructible, released field by field.
struct Run_State {
    runtime::Allocator allocator;  // the caller's
    runtime::Writer out;           // the live report
    runtime::Writer err;           // log lines and the summary

    runtime::Slice<Test_Entry> tests;  // sorted
    int64_t test_count;
    int64_t worker_count;

    thread::Pool worker_pool;
    mem::Rollback_Stack pool_memory;
    runtime::Slice<Slot_Channel> slot_channels;
    runtime::Byte_Buffer output_buffer;
    runtime::Writer output;  // appends to `output_buffer`
    Run_Report report;
    std::string_view redraw_prefix;  // a format string taking (finished, total)
    std::string_view thread_status;
    runtime::Slice<Task_Slot> task_slots;
    runtime::Slice<mem::Rollback_Stack> slot_stacks;
    runtime::Slice<mem::Tracking_Allocator> slot_trackers;
    /// Per slot: a stopped task's clean-up is owed when the task is collected,
    /// because its worker had not yet stopped when the time-out fired.
    runtime::Slice<bool> cleanup_owed;
    runtime::Dynamic_Array<Fail_Timeout> pending_timeouts;
    Failure_Reasons failure_reasons;
    runtime::Dynamic_Array<Queued_Log_Message> log_queue;
    /// Lines other code writes to standard error while the run owns the
    /// terminal; installed as the standard-error line sink for that time.
    Stderr_Line_Queue stderr_lines;
    runtime::Stderr_Line_Sink replaced_sink;  // put back at the end of the run
    runtime::Dynamic_Array<int64_t> failed_indices;

    uint64_t run_seed;
    int64_t next_test_index;
    int64_t finished_count;
    int64_t passed_count;
    int64_t failed_count;
    runtime::Time run_start_time;

    Run_State* next_abandoned;  // see `release_run`
};

/// Hands `slot` the next test of the table and queues its task with `task_allocator`.
void queue_next_test(Run_State& run, Task_Slot& slot, runtime::Allocator task_allocator);

/// Main loop step a: collects finished tasks (memory report, release of the
/// slot's memory, the slot's next test).
void collect_finished_tasks(Run_State& run);

/// Main loop step b: drains every slot's channel.
void drain_channels(Run_State& run);

/// Handles one event received on slot `slot_index`'s channel. State changes of
/// a test that has already ended are ignored, so each test is counted once.
void handle_event(Run_State& run, int64_t slot_index, const Channel_Event& event);

/// Main loop step c: stops the tests whose fail time-out has passed.
void enforce_fail_timeouts(Run_State& run);

/// Marks a stopped test Failed with the time-out reason and queues its log line.
void mark_timed_out(Run_State& run, const Fail_Timeout& timeout, runtime::Time now);

/// A batch cut-off after every line: all queued lines are due.
constexpr runtime::Time ALL_LINES_DUE{INT64_MAX};

/// Whether a batch cut off at `cutoff` would write any line (see `write_log_queue`).
bool log_lines_due(const Run_State& run, runtime::Time cutoff);

/// Writes the queued log lines that are due, sorted by time, to `run.err` in
/// one write and frees them; the others stay queued for the next batch.
///
/// A line is due when it was stamped before `cutoff` (the start of the main
/// loop's pass) or a batch has held it back already. Log lines come through
/// the channels and other code's lines for standard error through their own
/// queue, so one pass can collect a later line of a thread without an earlier
/// one that is still on its way; cutting the batch at a time taken before
/// either is collected keeps a thread's lines in the order it wrote them.
void write_log_queue(Run_State& run, runtime::Time cutoff = ALL_LINES_DUE);

/// Main loop step e: moves back over the last frame, writes the queued log
/// lines that are due and draws the new frame.
void redraw(Run_State& run, runtime::Time cutoff = ALL_LINES_DUE);

/// Stores `reason` for a test, freeing the one it replaces.
void set_failure_reason(Run_State& run, int64_t test_index, std::string_view reason);

}  // namespace testing
