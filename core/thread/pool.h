#pragma once
// A pool of worker threads that run tasks from a shared first-in first-out
// queue and put them on a first-in first-out done list, with the means to stop
// a running task by cancelling its thread.
//
// Locks: one pthread mutex per pool with two condition variables (work for
// idle workers; a finished task for a caller that waits on a stop).
//
// Cancellation rules (followed by everything in this package):
//  1. Deferred cancellation only; a worker runs with cancellation disabled
//     except while it runs its task's procedure.
//  2. No cancellation point while any pool, channel or tracker lock is held:
//     every such region first disables cancellation (pthread_setcancelstate is
//     not itself a cancellation point), so a cancelled thread never leaves a
//     lock held that the main thread needs.
//  3. No cancellation point inside a destructor: the pool's finish guard
//     disables cancellation before anything else; the lock guards only unlock
//     and restore the cancellation state (neither call is a cancellation
//     point); Context_Guard only copies a record back.
//  4. The forced unwind of a cancelled worker runs the task's RAII destructors
//     and then the pool's finish guard, which moves the task to the done list
//     (done raised before outstanding lowered). Only after that may the task's
//     memory be released, so the main thread learns of the stop through the
//     done list and never earlier.
//  5. Nothing is `noexcept` on a path that can reach a cancellation point, and
//     no `catch (...)` there swallows the unwind (abi::__forced_unwind must be
//     rethrown).
//  6. A worker that was asked to stop never takes another task, even when its
//     task returned before meeting a cancellation point (the request would
//     still be pending): it leaves, and the replacement started in its place
//     takes the next task.
//  7. A task that never reaches a cancellation point (a busy loop) cannot be
//     stopped: the stop and join calls wait for it only for a bounded grace
//     period and then report it as still running; the caller must then leave
//     alone everything the task may touch.
//  8. Waits on a condition variable happen with cancellation disabled. Where
//     a wait must be cancellable (a full channel's sender), it waits in short
//     timed slices and calls pthread_testcancel() between them, with the lock
//     released and the caller's own cancellation state restored.

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "core/runtime/allocator.h"
#include "core/runtime/context.h"
#include "core/runtime/time.h"

namespace thread {

struct Pool;
/// A task: procedure, data pointer, user index, and the allocator it runs with.
struct Task;
/// What a worker runs for a task; it gets the task by value.
using Task_Proc = void (*)(Task task);
struct Task {
    Task_Proc procedure = nullptr;
    void* data = nullptr;
    int64_t user_index = 0;
    runtime::Allocator allocator{};
};

/// One queued, running or finished task (private; linked into the pool's lists).
struct Pool_Task_Node;
/// One worker thread's record (private).
struct Pool_Worker;

/// Smallest stack a worker thread gets.
constexpr int64_t POOL_WORKER_STACK_SIZE = 8 * 1024 * 1024;
/// How long `pool_stop_task` waits for the cancelled task to reach the done list.
constexpr runtime::Duration POOL_STOP_GRACE = runtime::SECOND;
/// How long `pool_join` waits in all for cancelled workers that do not stop.
constexpr runtime::Duration POOL_JOIN_GRACE{2 * runtime::SECOND.nanoseconds};

/// The pool. Set it up with `pool_init`; all fields are private to pool.cpp
/// except through the functions below.
struct Pool {
    runtime::Allocator allocator{};
    runtime::Context worker_context{};  // copied into every worker at its start

    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t work_cond;  // a task is waiting, or the pool stops
    pthread_cond_t done_cond;  // a task reached the done list, or a worker left

    Pool_Worker** workers = nullptr;  // the current workers, `worker_count` of them
    int64_t worker_count = 0;
    Pool_Worker* retired = nullptr;  // cancelled and replaced workers, until joined

    Pool_Task_Node* waiting_head = nullptr;
    Pool_Task_Node* waiting_tail = nullptr;
    Pool_Task_Node* done_head = nullptr;
    Pool_Task_Node* done_tail = nullptr;
    Pool_Task_Node* free_nodes = nullptr;  // popped nodes kept for reuse

    std::atomic<int64_t> num_waiting{0};
    std::atomic<int64_t> num_outstanding{0};  // waiting + running
    std::atomic<int64_t> num_done{0};         // finished, not yet popped

    bool initialised = false;
    bool started = false;
    bool stopping = false;  // set by shutdown and join: idle workers leave
};

/// max(n, 1) workers, not started; the pool's records come from `a`. Workers have >= 8 MiB stacks,
/// block SIGINT, and start from a copy of the initialising thread's context (their own temp arena).
void pool_init(Pool& pool, runtime::Allocator a, int64_t n);
/// Starts every worker thread.
void pool_start(Pool& pool);
/// Appends to the FIFO of waiting tasks under the lock, raises waiting+outstanding, wakes one worker.
void pool_add_task(Pool& pool, runtime::Allocator task_allocator, Task_Proc proc, void* data, int64_t user_index);
/// Under the lock removes the oldest done task into *out; false when there is none.
bool pool_pop_done(Pool& pool, Task* out);
/// Finds the worker whose current task has `user_index`; if none, returns false. Otherwise cancels
/// that worker, starts a replacement worker in its place, and returns true. The task reaches the
/// done list (done raised before outstanding lowered) once the cancelled worker has really stopped
/// (its unwinding is over), never before, so whoever collects it may then free what the task used.
/// `*stopped_in_time` (if given) says whether that happened within a short grace period (~1 s)
/// before the call returned; when false the worker is still running (e.g. a busy loop that reaches
/// no cancellation point) and the caller must not touch what the task uses.
/// `exit_code` is not used.
bool pool_stop_task(Pool& pool, int64_t user_index, int exit_code, bool* stopped_in_time = nullptr);
/// Cancels every worker; tasks that were running reach the done list as they stop. Waiting tasks
/// stay waiting and are never run.
void pool_shutdown(Pool& pool, int exit_code);
/// Stops the workers and waits for them, but at most `grace` in all for workers that were cancelled
/// and do not stop; returns true when every worker ended, false when some were abandoned (still
/// running). After false the caller must not free anything those workers may touch; a later call
/// waits again for the ones still running. Workers that were not cancelled finish their current
/// task first (waited for without limit); waiting tasks are not started any more.
bool pool_join(Pool& pool, runtime::Duration grace = POOL_JOIN_GRACE);
/// Frees the pool's records (only after pool_join returned true).
void pool_destroy(Pool& pool);
/// Read without the lock (atomics): outstanding = waiting + running; done = finished, not yet popped.
int64_t pool_num_outstanding(const Pool& pool);
int64_t pool_num_done(const Pool& pool);

}  // namespace thread
