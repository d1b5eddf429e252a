#include "core/thread/pool.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/mem/rollback_stack.h"
#include "core/runtime/temp_arena.h"
#include "core/thread/channel.h"

namespace {

using runtime::Allocator;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The pool's records come from a rollback stack, as in the runner.
struct Pool_Fixture : ::testing::Test {
    mem::Rollback_Stack pool_memory;
    thread::Pool pool;
    bool destroyed = false;

    void make(int64_t workers) {
        ASSERT_EQ(mem::rollback_stack_init(pool_memory, 16384, runtime::heap_allocator()), runtime::Allocator_Error::None);
        thread::pool_init(pool, mem::rollback_stack_allocator(pool_memory), workers);
    }
    void join_and_destroy() {
        ASSERT_TRUE(thread::pool_join(pool));
        thread::pool_destroy(pool);
        mem::rollback_stack_destroy(pool_memory);
        destroyed = true;
    }
    void TearDown() override {
        if (!destroyed) join_and_destroy();
    }
    // Pops every done task until nothing is outstanding or done (the runner's loop).
    std::vector<thread::Task> collect_all() {
        std::vector<thread::Task> out;
        while (thread::pool_num_outstanding(pool) != 0 || thread::pool_num_done(pool) != 0) {
            thread::Task t{};
            if (thread::pool_pop_done(pool, &t)) out.push_back(t);
        }
        return out;
    }
    // Waits (bounded) until a done task can be popped.
    bool pop_within(thread::Task* out, milliseconds limit) {
        const auto until = steady_clock::now() + limit;
        while (steady_clock::now() < until) {
            if (thread::pool_pop_done(pool, out)) return true;
            std::this_thread::sleep_for(milliseconds(1));
        }
        return false;
    }
};

// What a task saw of its worker.
struct Observation {
    std::atomic<int> runs{0};
    Allocator context_allocator{};
    int64_t context_user_index = 0;
    int64_t order = -1;
};

std::atomic<int64_t> g_order{0};

void observing_task(thread::Task task) {
    auto* obs = static_cast<Observation*>(task.data);
    obs->runs.fetch_add(1);
    obs->context_allocator = runtime::context().allocator;
    obs->context_user_index = runtime::context().user_index;
    obs->order = g_order.fetch_add(1);
}

TEST_F(Pool_Fixture, ThousandsOfTasksAreEachCollectedOnce) {
    make(4);
    constexpr int N = 5000;
    std::vector<Observation> obs(N);
    int tag = 0;
    const Allocator task_allocator{runtime::heap_allocator().procedure, &tag};
    for (int i = 0; i < N; i++) thread::pool_add_task(pool, task_allocator, observing_task, &obs[i], i);
    EXPECT_EQ(thread::pool_num_outstanding(pool), N);
    thread::pool_start(pool);
    std::vector<thread::Task> done = collect_all();
    ASSERT_EQ(done.size(), static_cast<size_t>(N));
    std::vector<int> seen(N, 0);
    for (const thread::Task& t : done) {
        ASSERT_GE(t.user_index, 0);
        ASSERT_LT(t.user_index, N);
        EXPECT_EQ(t.data, &obs[t.user_index]);
        EXPECT_EQ(t.procedure, observing_task);
        EXPECT_EQ(t.allocator.data, &tag);
        seen[t.user_index]++;
    }
    for (int i = 0; i < N; i++) {
        EXPECT_EQ(seen[i], 1) << "task " << i;
        EXPECT_EQ(obs[i].runs.load(), 1) << "task " << i;
        EXPECT_EQ(obs[i].context_allocator.data, &tag) << "the task runs with its allocator as context allocator";
    }
    EXPECT_EQ(thread::pool_num_done(pool), 0);
}

TEST_F(Pool_Fixture, OneWorkerRunsAndReturnsTasksInFifoOrder) {
    runtime::context().user_index = 77;  // workers start from a copy of this context
    make(1);
    runtime::context().user_index = 0;
    constexpr int N = 200;
    std::vector<Observation> obs(N);
    const int64_t base = g_order.load();
    for (int i = 0; i < N; i++) thread::pool_add_task(pool, runtime::heap_allocator(), observing_task, &obs[i], i);
    thread::pool_start(pool);
    std::vector<thread::Task> done = collect_all();
    ASSERT_EQ(done.size(), static_cast<size_t>(N));
    for (int i = 0; i < N; i++) {
        EXPECT_EQ(done[i].user_index, i) << "done list order";
        EXPECT_EQ(obs[i].order - base, i) << "start order";
        EXPECT_EQ(obs[i].context_user_index, 77);
    }
}

// What a worker thread looks like from inside.
struct Worker_Facts {
    size_t stack_size = 0;
    bool sigint_blocked = false;
    const runtime::Arena* arena = nullptr;
    int64_t arena_growth = 0;
};

void facts_task(thread::Task task) {
    auto* f = static_cast<Worker_Facts*>(task.data);
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &f->stack_size);
        pthread_attr_destroy(&attr);
    }
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    f->sigint_blocked = sigismember(&mask, SIGINT) == 1;
    f->arena = &runtime::thread_temp_arena();
    const int64_t before = runtime::thread_temp_arena().total_used;
    runtime::mem_alloc(runtime::context().temp_allocator, 64);
    f->arena_growth = runtime::thread_temp_arena().total_used - before;
}

TEST_F(Pool_Fixture, WorkersHaveBigStacksBlockSigintAndOwnTempArenas) {
    make(2);
    Worker_Facts facts;
    thread::pool_add_task(pool, runtime::heap_allocator(), facts_task, &facts, 0);
    thread::pool_start(pool);
    collect_all();
    EXPECT_GE(facts.stack_size, static_cast<size_t>(8 * 1024 * 1024));
    EXPECT_TRUE(facts.sigint_blocked);
    EXPECT_NE(facts.arena, &runtime::thread_temp_arena()) << "each worker has its own temporary arena";
    EXPECT_GE(facts.arena_growth, 64) << "and the context's temporary allocator uses it";
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGINT), 0) << "the caller's own mask is left as it was";
}

// ---- Stopping tasks ------------------------------------------------------------

// Shared by a blocking task and the test that stops it.
struct Blocker {
    thread::Channel<int64_t>* channel = nullptr;  // full: a send waits
    std::atomic<bool> started{false};
    std::atomic<bool> unwound{false};     // set by a destructor in the task's frame
    std::atomic<bool> returned{false};    // set only if the task body ran to its end
    std::atomic<bool> release{false};     // lets a spinning task go
};

struct Mark_On_Exit {
    std::atomic<bool>& flag;
    ~Mark_On_Exit() { flag.store(true); }
};

void blocked_in_send(thread::Task task) {
    auto* b = static_cast<Blocker*>(task.data);
    Mark_On_Exit mark{b->unwound};
    b->started.store(true);
    thread::channel_send(b->channel, int64_t{2});  // waits for ever: nobody receives
    b->returned.store(true);
}

void blocked_in_sleep(thread::Task task) {
    auto* b = static_cast<Blocker*>(task.data);
    Mark_On_Exit mark{b->unwound};
    b->started.store(true);
    for (int i = 0; i < 600; i++) {
        timespec ts{0, 100 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    b->returned.store(true);
}

// A busy loop that never reaches a cancellation point.
void spinning(thread::Task task) {
    auto* b = static_cast<Blocker*>(task.data);
    Mark_On_Exit mark{b->unwound};
    b->started.store(true);
    while (!b->release.load()) {
    }
    b->returned.store(true);
}

void wait_started(const Blocker& b) {
    while (!b.started.load()) std::this_thread::yield();
}

// ThreadSanitizer's wrapper of a blocking call (nanosleep) is left half-done
// when a cancellation unwinds out of it: that thread's later lock calls are
// then ignored and false races reported. Under it, only the cancellation
// points that it does not wrap (the channel's wait) are exercised.
#if defined(__SANITIZE_THREAD__)
constexpr bool UNDER_TSAN = true;
#else
constexpr bool UNDER_TSAN = false;
#endif

struct Stop_Case {
    const char* name;
    thread::Task_Proc proc;
};

TEST_F(Pool_Fixture, StopTaskCancelsABlockedTaskAndAReplacementTakesOver) {
    auto made = thread::channel_make<int64_t>(runtime::heap_allocator(), 1);
    ASSERT_EQ(made.error, runtime::Allocator_Error::None);
    ASSERT_TRUE(thread::channel_send(made.value, int64_t{1}));  // now full
    make(1);
    thread::pool_start(pool);
    std::vector<Stop_Case> cases = {{"blocked in channel_send", blocked_in_send}};
    if (!UNDER_TSAN) cases.push_back({"blocked in nanosleep", blocked_in_sleep});
    int64_t index = 0;
    for (const Stop_Case& c : cases) {
        Blocker b;
        b.channel = made.value;
        thread::pool_add_task(pool, runtime::heap_allocator(), c.proc, &b, index);
        wait_started(b);
        EXPECT_FALSE(thread::pool_stop_task(pool, index + 1000, 0)) << "no worker runs that index";
        bool in_time = false;
        const auto t0 = steady_clock::now();
        ASSERT_TRUE(thread::pool_stop_task(pool, index, 0, &in_time)) << c.name;
        EXPECT_TRUE(in_time) << c.name;
        EXPECT_LT(steady_clock::now() - t0, milliseconds(900)) << c.name << ": cancelled promptly";
        EXPECT_TRUE(b.unwound.load()) << c.name << ": the task's destructors ran before the call returned";
        EXPECT_FALSE(b.returned.load()) << c.name;
        thread::Task done{};
        ASSERT_TRUE(thread::pool_pop_done(pool, &done)) << c.name << ": the task is on the done list";
        EXPECT_EQ(done.user_index, index);
        EXPECT_EQ(thread::pool_num_outstanding(pool), 0);
        EXPECT_FALSE(thread::pool_stop_task(pool, index, 0)) << "stopping it again finds nothing";

        // The replacement worker runs the next task (the only worker was cancelled).
        Observation obs;
        thread::pool_add_task(pool, runtime::heap_allocator(), observing_task, &obs, index + 1);
        ASSERT_TRUE(pop_within(&done, milliseconds(20000)));
        EXPECT_EQ(done.user_index, index + 1);
        EXPECT_EQ(obs.runs.load(), 1);
        index += 2;
    }
    join_and_destroy();
    thread::channel_destroy(made.value);
}

// After a stop that came too late to act (the task returned first), a pending
// cancellation must not hit the next task at its first cancellation point.
void sleeps_then_returns(thread::Task task) {
    auto* b = static_cast<Blocker*>(task.data);
    timespec ts{0, 1000 * 1000};
    nanosleep(&ts, nullptr);
    b->returned.store(true);
}

TEST_F(Pool_Fixture, StopOfABusyLoopIsReportedLateAndCarriesNoCancelIntoTheNextTask) {
    make(1);
    thread::pool_start(pool);
    Blocker spin;
    thread::pool_add_task(pool, runtime::heap_allocator(), spinning, &spin, 1);
    wait_started(spin);
    bool in_time = true;
    ASSERT_TRUE(thread::pool_stop_task(pool, 1, 0, &in_time));
    EXPECT_FALSE(in_time) << "a busy loop cannot be cancelled";
    EXPECT_EQ(thread::pool_num_done(pool), 0) << "not done while it still runs";
    EXPECT_EQ(thread::pool_num_outstanding(pool), 1);

    spin.release.store(true);
    thread::Task done{};
    ASSERT_TRUE(pop_within(&done, milliseconds(20000)));
    EXPECT_EQ(done.user_index, 1);
    EXPECT_TRUE(spin.returned.load());

    Blocker next[3];
    for (int i = 0; i < 3; i++) thread::pool_add_task(pool, runtime::heap_allocator(), sleeps_then_returns, &next[i], 10 + i);
    std::vector<thread::Task> rest = collect_all();
    ASSERT_EQ(rest.size(), 3u);
    for (const Blocker& b : next) EXPECT_TRUE(b.returned.load()) << "a later task was cancelled";
}

TEST_F(Pool_Fixture, ShutdownWhileIdleJoinsAtOnce) {
    make(4);
    thread::pool_start(pool);
    thread::pool_shutdown(pool, 1);
    const auto t0 = steady_clock::now();
    EXPECT_TRUE(thread::pool_join(pool));
    EXPECT_LT(steady_clock::now() - t0, milliseconds(1500));
    EXPECT_EQ(thread::pool_num_outstanding(pool), 0);
    EXPECT_EQ(thread::pool_num_done(pool), 0);
    join_and_destroy();
}

TEST_F(Pool_Fixture, JoinWithoutStartOrTasks) {
    make(3);
    join_and_destroy();
}

TEST_F(Pool_Fixture, ShutdownMovesCancelledRunningTasksToDone) {
    auto made = thread::channel_make<int64_t>(runtime::heap_allocator(), 1);
    ASSERT_EQ(made.error, runtime::Allocator_Error::None);
    ASSERT_TRUE(thread::channel_send(made.value, int64_t{1}));
    make(2);
    Blocker a, b, never;
    a.channel = b.channel = never.channel = made.value;
    thread::pool_add_task(pool, runtime::heap_allocator(), blocked_in_send, &a, 0);
    thread::pool_add_task(pool, runtime::heap_allocator(), UNDER_TSAN ? blocked_in_send : blocked_in_sleep, &b, 1);
    thread::pool_start(pool);
    wait_started(a);
    wait_started(b);
    thread::pool_add_task(pool, runtime::heap_allocator(), blocked_in_send, &never, 2);
    thread::pool_shutdown(pool, 1);
    EXPECT_TRUE(thread::pool_join(pool));
    EXPECT_TRUE(a.unwound.load());
    EXPECT_TRUE(b.unwound.load());
    EXPECT_FALSE(never.started.load()) << "waiting tasks are not started after a shutdown";
    std::vector<int64_t> done;
    thread::Task t{};
    while (thread::pool_pop_done(pool, &t)) done.push_back(t.user_index);
    std::sort(done.begin(), done.end());
    EXPECT_EQ(done, (std::vector<int64_t>{0, 1}));
    join_and_destroy();
    thread::channel_destroy(made.value);
}

TEST_F(Pool_Fixture, JoinAfterShutdownGivesUpOnABusyLoopWithinTheGrace) {
    make(2);
    Blocker spin;
    thread::pool_add_task(pool, runtime::heap_allocator(), spinning, &spin, 0);
    thread::pool_start(pool);
    wait_started(spin);
    thread::pool_shutdown(pool, 1);
    const auto t0 = steady_clock::now();
    const bool joined = thread::pool_join(pool, runtime::Duration{300 * runtime::MILLISECOND.nanoseconds});
    const auto took = steady_clock::now() - t0;
    EXPECT_FALSE(joined) << "the busy worker cannot have ended";
    EXPECT_LT(took, milliseconds(5000)) << "join must give up after its grace";
    EXPECT_FALSE(spin.returned.load());
    thread::pool_destroy(pool);  // refused while a worker runs: its records stay valid

    // Let it go: the abandoned worker ends on its own and a second join collects it.
    spin.release.store(true);
    EXPECT_TRUE(thread::pool_join(pool, runtime::Duration{20 * runtime::SECOND.nanoseconds}));
    EXPECT_TRUE(spin.returned.load());
    thread::Task t{};
    ASSERT_TRUE(thread::pool_pop_done(pool, &t));
    EXPECT_EQ(t.user_index, 0);
    join_and_destroy();
}

}  // namespace
