// A program that runs one of several test tables through the runner, chosen
// by its first argument, and exits with 0 when every test passed and 1
// otherwise. runner_fixture_test.cpp runs it and checks what it writes.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "core/logging/log.h"
#include "core/runtime/allocator.h"
#include "core/runtime/context.h"
#include "core/runtime/stderr_lines.h"
#include "core/runtime/temp_arena.h"
#include "core/runtime/writer.h"
#include "core/testing/runner.h"

namespace {

using testing::Test_Context;
using testing::Test_Entry;

/// Sleeps in steps for at most `seconds`; a stop of the worker is taken between
/// steps. The sleep itself runs with cancellation off because ThreadSanitizer
/// does not survive a stop that unwinds out of its wrapper of a blocking call.
void sleep_seconds(double seconds) {
    const runtime::Time until = runtime::add(runtime::now(), runtime::Duration{static_cast<int64_t>(seconds * 1e9)});
    while (runtime::now() < until) {
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
        usleep(10 * 1000);
        pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
        pthread_testcancel();
    }
}

/// Asks the runner to fail this test `after` from now.
void request_fail_timeout(Test_Context* t, runtime::Duration after,
                          runtime::Source_Code_Location where = VESK_CALLER_LOCATION) {
    thread::channel_send(t->event_sender,
                         testing::make_event(testing::Event_Set_Fail_Timeout{runtime::add(runtime::now(), after), where}));
}

/// Adds a clean-up entry that runs under the current context.
void add_cleanup(Test_Context* t, void (*callback)(void*), void* data) {
    runtime::append(t->cleanup_stack, testing::Cleanup_Entry{callback, data, runtime::context()});
}

void say(const char* text) { runtime::write_string(runtime::stderr_writer(), text); }

// ---- Plain outcomes --------------------------------------------------------------

void test_passes(Test_Context* t) { testing::expect(t, true, "never shown"); }

void test_logs_info(Test_Context*) { logging::info("informational line"); }

void test_two_errors(Test_Context*) {
    logging::error("first problem");
    logging::error("second problem");
}

void test_unknown(Test_Context* t) { t->logged_error_count += 1; }

void test_warning(Test_Context*) { logging::log(runtime::Logger_Level::Warning, "just a warning"); }

void test_expect(Test_Context* t) {
    if (!testing::expect(t, 1 + 1 == 3, "expected failure here")) return;
    logging::error("not reached");
}

void test_expectf(Test_Context* t) { testing::expectf(t, false, "{} should contain zero errors", "/tmp/x.vesk"); }

// ---- Memory --------------------------------------------------------------------

void test_leaks(Test_Context*) {
    const runtime::Allocator a = runtime::context().allocator;
    runtime::mem_alloc(a, 100);
    runtime::mem_alloc(a, 200);
    runtime::mem_alloc(a, 50);
    runtime::mem_free(a, runtime::mem_alloc(a, 50).memory);
}

void test_bad_free(Test_Context*) {
    void* foreign = runtime::mem_alloc(runtime::heap_allocator(), 16).memory;
    runtime::mem_free(runtime::context().allocator, foreign);
    runtime::mem_free(runtime::heap_allocator(), foreign);
}

void test_clean(Test_Context*) {
    const runtime::Allocator a = runtime::context().allocator;
    runtime::mem_free(a, runtime::mem_alloc(a, 4096).memory);
}

// ---- Many log lines ----------------------------------------------------------------

constexpr int FLOOD_LINES = 3000;
void test_flood_a(Test_Context*) {
    for (int i = 0; i < FLOOD_LINES; i++) logging::infof("flood_a {:04}", i);
}
void test_flood_b(Test_Context*) {
    for (int i = 0; i < FLOOD_LINES; i++) logging::infof("flood_b {:04}", i);
}

// ---- Interrupts ----------------------------------------------------------------------

/// Spins without a cancellation point until the process ends, reading the
/// test's own context all along: the runner must not free the slot under it.
void spin_on(Test_Context* t) {
    while (__atomic_load_n(&t->logged_error_count, __ATOMIC_RELAXED) >= 0) {
    }
}

void test_busy(Test_Context* t) {
    logging::info("busy loop started");
    spin_on(t);
}

void test_quick(Test_Context*) {}

// Asks to be failed at once and never reaches a cancellation point, so the
// runner's stop waits its whole grace period: the main thread is held there
// while the other test fails and raises the interrupt.
void test_holds_the_main_thread(Test_Context* t) {
    request_fail_timeout(t, {});
    spin_on(t);
}

void test_fails_then_interrupts(Test_Context* t) {
    sleep_seconds(0.3);
    testing::expect(t, false, "the reason the user must see");
    kill(getpid(), SIGINT);
    sleep_seconds(60);
}

// ---- Other code's lines for standard error --------------------------------------------

void test_writes_stderr_lines(Test_Context*) {
    runtime::write_stderr_line("a line from elsewhere, before the error\n");
    logging::error("the error between the lines");
    runtime::write_stderr_line("a line from elsewhere, after the error\n");
}

void test_writes_a_line_then_interrupts(Test_Context*) {
    runtime::write_stderr_line("a line written just before the interrupt\n");
    kill(getpid(), SIGINT);
    sleep_seconds(60);
}

void test_writes_a_line_then_crashes(Test_Context*) {
    runtime::write_stderr_line("a line the crash may take with it\n");
    runtime::ensure(false, "the crash message");
}

// ---- Fail time-outs ----------------------------------------------------------------

void say_sleeper_cleanup(void*) { say("cleanup ran for test_sleeps_past_timeout\n"); }

void test_sleeps_past_timeout(Test_Context* t) {
    add_cleanup(t, say_sleeper_cleanup, nullptr);
    request_fail_timeout(t, runtime::Duration{200 * runtime::MILLISECOND.nanoseconds});
    sleep_seconds(30);
    logging::error("was not stopped");
}

void test_finishes_late(Test_Context* t) {
    request_fail_timeout(t, {});
    // Finishes on its own while the runner is stopping it: its final state
    // change reaches the channel after the time-out has failed it.
    const runtime::Time until = runtime::add(runtime::now(), runtime::Duration{300 * runtime::MILLISECOND.nanoseconds});
    while (runtime::now() < until) {
    }
}

void say_slow_cleanup(void*) { say("cleanup ran for test_stops_after_the_grace\n"); }

// Reaches no cancellation point until well after the runner's stop has given
// up waiting for it: its clean-up must wait until its task is collected.
void test_stops_after_the_grace(Test_Context* t) {
    add_cleanup(t, say_slow_cleanup, nullptr);
    request_fail_timeout(t, {});
    const runtime::Time until = runtime::add(runtime::now(), runtime::Duration{1500 * runtime::MILLISECOND.nanoseconds});
    while (runtime::now() < until) {
    }
    pthread_testcancel();
    logging::error("was not stopped");
}

std::atomic<bool> second_cleaned{false};

void say_first_cleanup(void*) { say("cleanup of the first\n"); }
void say_second_cleanup(void*) {
    say("cleanup of the second\n");
    second_cleaned.store(true);
}

// Two tests with one name: the time-out of the second must clean up the
// second's slot, not the first slot whose test has that name.
void test_same_first(Test_Context* t) {
    add_cleanup(t, say_first_cleanup, nullptr);
    const runtime::Time until = runtime::add(runtime::now(), runtime::Duration{5 * runtime::SECOND.nanoseconds});
    while (!second_cleaned.load() && runtime::now() < until) sleep_seconds(0.01);
    testing::expect(t, second_cleaned.load(), "the other test's clean-up never ran");
}

void test_same_second(Test_Context* t) {
    add_cleanup(t, say_second_cleanup, nullptr);
    request_fail_timeout(t, {});
    sleep_seconds(30);
}

// ---- Tables --------------------------------------------------------------------------

// Out of order on purpose: the runner sorts.
Test_Entry many_table[] = {
    {"pkg_gamma", "gamma_00", test_passes}, {"pkg_beta", "test_warning", test_warning},
    {"pkg_gamma", "gamma_01", test_logs_info}, {"pkg_alpha", "alpha_00", test_passes},
    {"pkg_beta", "test_unknown", test_unknown}, {"pkg_gamma", "gamma_02", test_passes},
    {"pkg_alpha", "alpha_01", test_logs_info}, {"pkg_beta", "test_two_errors", test_two_errors},
    {"pkg_gamma", "gamma_03", test_passes}, {"pkg_alpha", "alpha_02", test_passes},
    {"pkg_delta", "test_expectf", test_expectf}, {"pkg_gamma", "gamma_04", test_passes},
    {"pkg_alpha", "alpha_03", test_passes}, {"pkg_beta", "test_expect", test_expect},
    {"pkg_gamma", "gamma_05", test_passes}, {"pkg_alpha", "alpha_04", test_passes},
    {"pkg_gamma", "gamma_06", test_passes}, {"pkg_alpha", "alpha_05", test_passes},
    {"pkg_gamma", "gamma_07", test_passes}, {"pkg_alpha", "alpha_06", test_passes},
    {"pkg_gamma", "gamma_08", test_passes}, {"pkg_alpha", "alpha_07", test_passes},
    {"pkg_gamma", "gamma_09", test_passes}, {"pkg_alpha", "alpha_08", test_passes},
    {"pkg_gamma", "gamma_10", test_passes}, {"pkg_alpha", "alpha_09", test_passes},
    {"pkg_gamma", "gamma_11", test_passes},
};

Test_Entry one_pass_table[] = {{"solo", "test_passes", test_passes}};
Test_Entry one_fail_table[] = {{"solo", "test_two_errors", test_two_errors}};
Test_Entry nil_proc_table[] = {{"fixture", "real", test_passes}, {"fixture", "nil", nullptr}};
Test_Entry memory_table[] = {
    {"pkg_mem", "test_leaks", test_leaks},
    {"pkg_mem", "test_bad_free", test_bad_free},
    {"pkg_mem", "test_clean", test_clean},
};
Test_Entry flood_table[] = {{"pkg_flood", "flood_a", test_flood_a}, {"pkg_flood", "flood_b", test_flood_b}};
Test_Entry interrupt_table[] = {{"pkg_int", "test_busy", test_busy}, {"pkg_int", "test_quick", test_quick}};
Test_Entry interrupt_self_table[] = {
    {"pkg_self", "test_fails_then_interrupts", test_fails_then_interrupts},
    {"pkg_self", "test_holds_the_main_thread", test_holds_the_main_thread},
};
Test_Entry timeout_table[] = {
    {"pkg_to", "test_sleeps_past_timeout", test_sleeps_past_timeout},
    {"pkg_to", "test_passes", test_passes},
};
Test_Entry late_table[] = {{"pkg_late", "test_finishes_late", test_finishes_late}};
Test_Entry slow_stop_table[] = {{"pkg_slow", "test_stops_after_the_grace", test_stops_after_the_grace}};
Test_Entry stderr_lines_table[] = {{"pkg_lines", "test_writes_stderr_lines", test_writes_stderr_lines}};
Test_Entry stderr_interrupt_table[] = {
    {"pkg_lines", "test_writes_a_line_then_interrupts", test_writes_a_line_then_interrupts}};
Test_Entry crash_table[] = {{"pkg_crash", "test_writes_a_line_then_crashes", test_writes_a_line_then_crashes}};
Test_Entry duplicates_table[] = {
    {"pkg_dup", "test_same", test_same_first},
    {"pkg_dup", "test_same", test_same_second},
};

struct Named_Table {
    const char* name;
    Test_Entry* rows;
    int64_t len;
};

template <size_t N>
constexpr Named_Table table(const char* name, Test_Entry (&rows)[N]) {
    return {name, rows, static_cast<int64_t>(N)};
}

const Named_Table TABLES[] = {
    {"empty", nullptr, 0},
    table("one_pass", one_pass_table),
    table("one_fail", one_fail_table),
    table("many", many_table),
    table("nil_proc", nil_proc_table),
    table("memory", memory_table),
    table("flood", flood_table),
    table("interrupt", interrupt_table),
    table("interrupt_self", interrupt_self_table),
    table("timeout", timeout_table),
    table("late", late_table),
    table("slow_stop", slow_stop_table),
    table("duplicates", duplicates_table),
    table("stderr_lines", stderr_lines_table),
    table("stderr_interrupt", stderr_interrupt_table),
    table("crash", crash_table),
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    for (const Named_Table& t : TABLES) {
        if (std::strcmp(t.name, argv[1]) != 0) continue;
        const bool passed = testing::runner({t.rows, t.len});
        runtime::destroy_thread_temp_arena();
        return passed ? 0 : 1;
    }
    return 2;
}
