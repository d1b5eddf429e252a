#pragma once
// The runner's side of the standard-error line sink (core/runtime/stderr_lines.h):
// lines that other code writes to standard error during a run are queued here
// by whichever thread writes them, with the time they were written, and moved
// by the main thread into the log queue, where they are sorted in among the
// log lines and written above the next frame.

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <string_view>

#include "core/runtime/allocator.h"
#include "core/runtime/slice.h"
#include "core/testing/logger_procs.h"

namespace testing {

/// Lines written to standard error during a run, not yet taken by the main thread.
struct Stderr_Line_Queue {
    pthread_mutex_t mutex;  // guards `lines`
    std::atomic<int64_t> pending;  // lines.len, readable without the lock
    runtime::Dynamic_Array<Queued_Log_Message> lines;  // each line owned, without its line feed
    runtime::Allocator allocator;  // the lines' and the array's
};

/// An empty queue whose lines and storage come from `allocator`, which must be
/// safe to use from any thread.
runtime::Allocator_Error stderr_queue_init(Stderr_Line_Queue& q, runtime::Allocator allocator);

/// Frees the queue and every line still in it. No sink call may be running.
void stderr_queue_destroy(Stderr_Line_Queue& q);

/// The sink procedure; `data` is the `Stderr_Line_Queue`. Copies the line and
/// queues it with the current time. When it cannot be queued it is written
/// straight to standard error: misplaced on screen rather than lost.
void stderr_queue_proc(void* data, std::string_view line);

/// Moves every queued line to the end of `log_queue` (main thread). Stops the
/// process when an append fails, as a failed append of a log line does.
void take_stderr_lines(Stderr_Line_Queue& q, runtime::Dynamic_Array<Queued_Log_Message>& log_queue);

}  // namespace testing
