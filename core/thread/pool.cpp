#include "core/thread/pool.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"
#include "core/thread/lock.h"

namespace thread {

struct Pool_Task_Node {
    Pool_Task_Node* next;
    Task task;
};

// Fields marked (lock) are read and written only under the pool's mutex.
struct Pool_Worker {
    Pool* pool;
    pthread_t thread;
    bool thread_started;       // pthread_create succeeded (main thread only)
    bool joined;               // (main thread only)
    Pool_Task_Node* current;   // the task it runs (lock)
    bool cancel_requested;     // asked to stop: never takes another task (lock)
    Pool_Worker* next_retired; // (lock)
};

namespace {

Pool_Task_Node* new_node(Pool& pool) {
    if (Pool_Task_Node* n = pool.free_nodes) {
        pool.free_nodes = n->next;
        return n;
    }
    auto r = runtime::new_zeroed<Pool_Task_Node>(pool.allocator);
    runtime::ensure(r.error == runtime::Allocator_Error::None && r.value != nullptr,
                    "Error allocating memory for a thread pool task.");
    return r.value;
}

void push_back(Pool_Task_Node*& head, Pool_Task_Node*& tail, Pool_Task_Node* n) {
    n->next = nullptr;
    if (tail != nullptr) tail->next = n;
    else head = n;
    tail = n;
}

Pool_Task_Node* pop_front(Pool_Task_Node*& head, Pool_Task_Node*& tail) {
    Pool_Task_Node* n = head;
    if (n == nullptr) return nullptr;
    head = n->next;
    if (head == nullptr) tail = nullptr;
    n->next = nullptr;
    return n;
}

void free_node_list(Pool& pool, Pool_Task_Node* n) {
    while (n != nullptr) {
        Pool_Task_Node* next = n->next;
        runtime::free_one(pool.allocator, n);
        n = next;
    }
}

Pool_Worker* new_worker(Pool& pool) {
    auto r = runtime::new_zeroed<Pool_Worker>(pool.allocator);
    runtime::ensure(r.error == runtime::Allocator_Error::None && r.value != nullptr,
                    "Error allocating memory for a thread pool worker.");
    r.value->pool = &pool;
    return r.value;
}

// Moves the worker's task to the done list when the task procedure is left,
// by returning or by the forced unwind of a cancellation. It runs after the
// task's own frames are gone, so the task is on the done list only once
// nothing of it runs any more.
class Finish_Guard {
public:
    Finish_Guard(Pool& pool, Pool_Worker* w) : pool_(pool), w_(w) {}
    ~Finish_Guard() {
        // No cancellation point from here on (also when this runs during the
        // unwind, where the state is already disabled).
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
        No_Cancel_Lock lock(pool_.mutex);
        push_back(pool_.done_head, pool_.done_tail, w_->current);
        w_->current = nullptr;
        // Done first, so that outstanding and done are never both 0 while a
        // finished task waits to be collected.
        pool_.num_done.fetch_add(1);
        pool_.num_outstanding.fetch_sub(1);
        pthread_cond_broadcast(&pool_.done_cond);
    }
    Finish_Guard(const Finish_Guard&) = delete;
    Finish_Guard& operator=(const Finish_Guard&) = delete;

private:
    Pool& pool_;
    Pool_Worker* w_;
};

void run_task(Pool& pool, Pool_Worker* w, Task task) {
    Finish_Guard finish(pool, w);
    runtime::Context ctx = runtime::context();
    ctx.allocator = task.allocator;
    runtime::Context_Guard guard(ctx);
    // The only stretch in which this thread can be cancelled.
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    task.procedure(task);
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
}

void* worker_main(void* arg) {
    auto* w = static_cast<Pool_Worker*>(arg);
    Pool& pool = *w->pool;
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);

    runtime::Context base = pool.worker_context;
    base.temp_allocator = runtime::temp_allocator();  // this thread's own arena
    runtime::context() = base;

    for (;;) {
        Task task{};
        {
            No_Cancel_Lock lock(pool.mutex);
            while (!w->cancel_requested && !pool.stopping && pool.waiting_head == nullptr) {
                pthread_cond_wait(&pool.work_cond, &pool.mutex);  // cancellation is disabled here
            }
            // A worker asked to stop leaves even when its last task returned
            // before meeting a cancellation point: the request is still pending
            // and must not hit the next task. Its replacement takes over.
            if (w->cancel_requested || pool.stopping) break;
            Pool_Task_Node* n = pop_front(pool.waiting_head, pool.waiting_tail);
            pool.num_waiting.fetch_sub(1);
            w->current = n;
            task = n->task;
        }
        run_task(pool, w, task);
    }
    return nullptr;
}

void start_worker(Pool_Worker* w) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    size_t stack = 0;
    pthread_attr_getstacksize(&attr, &stack);
    if (stack < static_cast<size_t>(POOL_WORKER_STACK_SIZE)) pthread_attr_setstacksize(&attr, static_cast<size_t>(POOL_WORKER_STACK_SIZE));

    // The new thread inherits the signal mask: SIGINT stays with the main thread.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    const int rc = pthread_create(&w->thread, &attr, worker_main, w);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attr);
    runtime::ensure(rc == 0, "Error starting a thread pool worker.");
    w->thread_started = true;
}

timespec realtime_deadline(runtime::Duration after) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const int64_t s = runtime::SECOND.nanoseconds;
    const int64_t ns = static_cast<int64_t>(ts.tv_nsec) + after.nanoseconds % s;
    ts.tv_sec += static_cast<time_t>(after.nanoseconds / s + ns / s);
    ts.tv_nsec = static_cast<long>(ns % s);
    return ts;
}

// Joins the retired workers that have already ended, freeing their records.
void reap_retired(Pool& pool) {
    Pool_Worker** link = &pool.retired;
    while (Pool_Worker* w = *link) {
        if (w->current == nullptr && w->thread_started && pthread_tryjoin_np(w->thread, nullptr) == 0) {
            *link = w->next_retired;
            runtime::free_one(pool.allocator, w);
            continue;
        }
        link = &w->next_retired;
    }
}

}  // namespace

void pool_init(Pool& pool, runtime::Allocator a, int64_t n) {
    if (n < 1) n = 1;
    pool.allocator = a;
    pool.worker_context = runtime::context();
    pthread_mutex_init(&pool.mutex, nullptr);
    pthread_cond_init(&pool.work_cond, nullptr);
    monotonic_cond_init(pool.done_cond);
    pool.retired = nullptr;
    pool.waiting_head = pool.waiting_tail = nullptr;
    pool.done_head = pool.done_tail = nullptr;
    pool.free_nodes = nullptr;
    pool.num_waiting.store(0);
    pool.num_outstanding.store(0);
    pool.num_done.store(0);
    pool.started = false;
    pool.stopping = false;

    runtime::Allocator_Result r = runtime::mem_alloc(a, n * static_cast<int64_t>(sizeof(Pool_Worker*)), alignof(Pool_Worker*));
    runtime::ensure(r.error == runtime::Allocator_Error::None && r.memory != nullptr,
                    "Error allocating memory for thread pool workers.");
    pool.workers = static_cast<Pool_Worker**>(r.memory);
    pool.worker_count = n;
    for (int64_t i = 0; i < n; i++) pool.workers[i] = new_worker(pool);
    pool.initialised = true;
}

void pool_start(Pool& pool) {
    No_Cancel_Lock lock(pool.mutex);
    if (pool.started) return;
    pool.started = true;
    for (int64_t i = 0; i < pool.worker_count; i++) {
        if (!pool.workers[i]->thread_started) start_worker(pool.workers[i]);
    }
}

void pool_add_task(Pool& pool, runtime::Allocator task_allocator, Task_Proc proc, void* data, int64_t user_index) {
    No_Cancel_Lock lock(pool.mutex);
    Pool_Task_Node* n = new_node(pool);
    n->task = {proc, data, user_index, task_allocator};
    push_back(pool.waiting_head, pool.waiting_tail, n);
    pool.num_waiting.fetch_add(1);
    pool.num_outstanding.fetch_add(1);
    pthread_cond_signal(&pool.work_cond);
}

bool pool_pop_done(Pool& pool, Task* out) {
    No_Cancel_Lock lock(pool.mutex);
    Pool_Task_Node* n = pop_front(pool.done_head, pool.done_tail);
    if (n == nullptr) return false;
    pool.num_done.fetch_sub(1);
    if (out != nullptr) *out = n->task;
    n->next = pool.free_nodes;
    pool.free_nodes = n;
    return true;
}

bool pool_stop_task(Pool& pool, int64_t user_index, int, bool* stopped_in_time) {
    No_Cancel_Lock lock(pool.mutex);
    reap_retired(pool);
    int64_t at = -1;
    for (int64_t i = 0; i < pool.worker_count; i++) {
        const Pool_Worker* w = pool.workers[i];
        if (w->current != nullptr && !w->cancel_requested && w->current->task.user_index == user_index) {
            at = i;
            break;
        }
    }
    if (at < 0) return false;

    Pool_Worker* victim = pool.workers[at];
    victim->cancel_requested = true;
    pthread_cancel(victim->thread);
    victim->next_retired = pool.retired;
    pool.retired = victim;

    Pool_Worker* replacement = new_worker(pool);
    pool.workers[at] = replacement;
    if (pool.started && !pool.stopping) start_worker(replacement);

    // Wait (bounded) until the victim's finish guard has put its task on the done list.
    const timespec deadline = monotonic_deadline(POOL_STOP_GRACE);
    while (victim->current != nullptr && !monotonic_passed(deadline)) {
        pthread_cond_timedwait(&pool.done_cond, &pool.mutex, &deadline);
    }
    if (stopped_in_time != nullptr) *stopped_in_time = victim->current == nullptr;
    return true;
}

void pool_shutdown(Pool& pool, int) {
    No_Cancel_Lock lock(pool.mutex);
    pool.stopping = true;
    for (int64_t i = 0; i < pool.worker_count; i++) {
        Pool_Worker* w = pool.workers[i];
        if (w->cancel_requested) continue;
        w->cancel_requested = true;
        if (w->thread_started) pthread_cancel(w->thread);
    }
    pthread_cond_broadcast(&pool.work_cond);
}

bool pool_join(Pool& pool, runtime::Duration grace) {
    if (!pool.initialised) return true;
    {
        No_Cancel_Lock lock(pool.mutex);
        pool.stopping = true;
        pthread_cond_broadcast(&pool.work_cond);
    }
    // Every record below stays allocated while its thread may run, so reading
    // `cancel_requested` under the lock and joining outside it is safe.
    auto cancelled = [&pool](const Pool_Worker* w) {
        No_Cancel_Lock lock(pool.mutex);
        return w->cancel_requested;
    };
    // Workers never asked to stop finish their current task and leave.
    for (int64_t i = 0; i < pool.worker_count; i++) {
        Pool_Worker* w = pool.workers[i];
        if (!w->thread_started || w->joined || cancelled(w)) continue;
        pthread_join(w->thread, nullptr);
        w->joined = true;
    }
    // Cancelled workers get a bounded grace, counted once for all of them.
    const timespec deadline = realtime_deadline(grace);
    bool all = true;
    auto join_cancelled = [&](Pool_Worker* w) {
        if (!w->thread_started || w->joined) return;
        if (pthread_timedjoin_np(w->thread, nullptr, &deadline) == 0) w->joined = true;
        else all = false;
    };
    for (int64_t i = 0; i < pool.worker_count; i++) join_cancelled(pool.workers[i]);
    Pool_Worker* retired = nullptr;
    {
        No_Cancel_Lock lock(pool.mutex);
        retired = pool.retired;
    }
    // Retired records are only ever unlinked by the main thread (here or in a stop).
    for (Pool_Worker* w = retired; w != nullptr; w = w->next_retired) join_cancelled(w);
    return all;
}

void pool_destroy(Pool& pool) {
    if (!pool.initialised) return;
    // A worker that is still running may touch every record here: leave them.
    for (int64_t i = 0; i < pool.worker_count; i++) {
        if (pool.workers[i]->thread_started && !pool.workers[i]->joined) return;
    }
    for (Pool_Worker* w = pool.retired; w != nullptr; w = w->next_retired) {
        if (w->thread_started && !w->joined) return;
    }
    free_node_list(pool, pool.waiting_head);
    free_node_list(pool, pool.done_head);
    free_node_list(pool, pool.free_nodes);
    for (int64_t i = 0; i < pool.worker_count; i++) runtime::free_one(pool.allocator, pool.workers[i]);
    for (Pool_Worker* w = pool.retired; w != nullptr;) {
        Pool_Worker* next = w->next_retired;
        runtime::free_one(pool.allocator, w);
        w = next;
    }
    runtime::mem_free_with_size(pool.allocator, pool.workers, pool.worker_count * static_cast<int64_t>(sizeof(Pool_Worker*)));
    pthread_cond_destroy(&pool.done_cond);
    pthread_cond_destroy(&pool.work_cond);
    pthread_mutex_destroy(&pool.mutex);
    pool.workers = nullptr;
    pool.worker_count = 0;
    pool.retired = nullptr;
    pool.waiting_head = pool.waiting_tail = nullptr;
    pool.done_head = pool.done_tail = nullptr;
    pool.free_nodes = nullptr;
    pool.initialised = false;
    pool.started = false;
}

int64_t pool_num_outstanding(const Pool& pool) { return pool.num_outstanding.load(); }

int64_t pool_num_done(const Pool& pool) { return pool.num_done.load(); }

}  // namespace thread
