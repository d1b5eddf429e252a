// Runs the fixture program (runner_fixture.cpp) table by table and checks its
// standard output, standard error and exit status.

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

#include <signal.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

using Outcome = test_support::Child_Outcome;
using test_support::count_of;

Outcome run_fixture(const char* table, const test_support::Output_Watch& watch = {}, int timeout_seconds = 120) {
    return test_support::run_child({RUNNER_FIXTURE_PATH, table}, watch, timeout_seconds);
}

/// Replaces what varies between runs: clock headers, durations, the seed,
/// addresses and source line numbers.
std::string mask(std::string s) {
    s = std::regex_replace(s, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] )"), "[T] ");
    s = std::regex_replace(s, std::regex(R"(in (\d+h)?(\d+m)?[0-9.]+(ns|µs|ms|s)\.)"), "in D.");
    s = std::regex_replace(s, std::regex(R"(every test is: \d+)"), "every test is: SEED");
    s = std::regex_replace(s, std::regex(R"(@ [0-9A-F]+ )"), "@ ADDR ");
    s = std::regex_replace(s, std::regex(R"(runner_fixture\.cpp:\d+:)"), "runner_fixture.cpp:N:");
    return s;
}

const std::string INFO = "\x1b[0m[INFO ] --- \x1b[0m[T] ";
const std::string ERROR = "\x1b[31m[ERROR] --- \x1b[0m[T] ";
const std::string WARN = "\x1b[33m[WARN ] --- \x1b[0m[T] ";
const std::string NOTICES = INFO + "The random seed sent to every test is: SEED\n" + INFO +
                            "Memory tracking is enabled. Tests will log their memory usage if there's an issue.\n" +
                            INFO + "< Final Mem/ Total Mem> <  Peak Mem> (#Free/Alloc) :: [package.test_name]\n";

int64_t workers_for(int64_t tests) { return std::min<int64_t>(get_nprocs(), tests); }

std::string pad(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

TEST(RunnerFixture, EmptyTable) {
    const Outcome o = run_fixture("empty");
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.out, "No tests to run.\n");
    EXPECT_EQ(o.err, "");
}

TEST(RunnerFixture, NullProcedureStopsTheProcessBeforeAnyTest) {
    const Outcome o = run_fixture("nil_proc");
    EXPECT_FALSE(o.exited && o.exit_code == 0);
    EXPECT_TRUE(std::regex_search(o.err, std::regex(R"(runner\.cpp\(\d+:\d+\) Runtime assertion: Test fixture\.nil has <nil> procedure\.\n)")))
        << o.err;
    EXPECT_EQ(o.out, "");  // nothing drawn
}

TEST(RunnerFixture, OneTestPasses) {
    const Outcome o = run_fixture("one_pass");
    ASSERT_FALSE(o.timed_out);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(mask(o.err), NOTICES + "Finished 1 test in D. The test was \x1b[32msuccessful.\x1b[0m\n\n");

    // First frame: one row and the status line with "1 thread" (singular),
    // padded to the package column (4 + 2) plus 26.
    const std::string first = "\x1b[?25l\x1b[?7lsolo  [\x1b[90m|" + std::string(23, ' ') +
                              "\x1b[0m]    0/   1 :: \x1b[90mtest_passes\x1b[0m\n" + pad("1 thread", 32) +
                              "    0/   1 :: total\n\x1b[?7h";
    const std::string last = "\x1b[2F\x1b[J\x1b]2;Vesk test runner (1/1)\x1b\\\x1b[?7lsolo  [\x1b[32m|" +
                             std::string(23, ' ') + "\x1b[0m]         1 :: [package done]\n\n\x1b[?7h\x1b[?25h";
    ASSERT_GE(o.out.size(), first.size() + last.size());
    EXPECT_EQ(o.out.substr(0, first.size()), first);
    EXPECT_EQ(o.out.substr(o.out.size() - last.size()), last);
    // Every frame in between moves back over the row and the status line.
    const std::string middle = o.out.substr(first.size(), o.out.size() - first.size() - last.size());
    EXPECT_EQ(count_of(middle, "\x1b[2F\x1b[J\x1b]2;Vesk test runner ("), count_of(middle, "\x1b[?7l"));
}

TEST(RunnerFixture, OneTestFailsWithTheLastOfTwoErrors) {
    const Outcome o = run_fixture("one_fail");
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.exit_code, 1);
    const std::string where = "[runner_fixture.cpp:N:test_two_errors()] ";
    EXPECT_EQ(mask(o.err), NOTICES + ERROR + where + "first problem\n" + ERROR + where + "second problem\n" +
                               "Finished 1 test in D. The test \x1b[31mfailed.\x1b[0m\n"
                               " - solo.test_two_errors \tsecond problem\n\n");
}

TEST(RunnerFixture, OtherCodesLinesForStandardErrorKeepTheirPlaceAmongTheLogLines) {
    // Lines a test's code writes to standard error while the run owns the
    // terminal come out whole, unchanged, in the order written with the log
    // lines of the same thread; none of them on standard output.
    for (int run = 0; run < 5; run++) {
        const Outcome o = run_fixture("stderr_lines");
        ASSERT_FALSE(o.timed_out);
        EXPECT_EQ(o.exit_code, 1);
        EXPECT_EQ(mask(o.err), NOTICES + "a line from elsewhere, before the error\n" + ERROR +
                                   "[runner_fixture.cpp:N:test_writes_stderr_lines()] the error between the lines\n" +
                                   "a line from elsewhere, after the error\n" +
                                   "Finished 1 test in D. The test \x1b[31mfailed.\x1b[0m\n"
                                   " - pkg_lines.test_writes_stderr_lines \tthe error between the lines\n\n");
        EXPECT_EQ(o.out.find("from elsewhere"), std::string::npos);
    }
}

TEST(RunnerFixture, InterruptStillWritesAQueuedLineForStandardError) {
    const Outcome o = run_fixture("stderr_interrupt");
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.exit_code, 1);
    const std::string err = mask(o.err);
    EXPECT_EQ(err, NOTICES + "a line written just before the interrupt\n" +
                       "\nCaught interrupt signal. Stopping all tests.\n"
                       "Finished 0 tests in D. \x1b[90m1\x1b[0m test was left undone.\n");
}

TEST(RunnerFixture, AnAssertionFailureStillReachesStandardErrorAtOnce) {
    const Outcome o = run_fixture("crash");
    ASSERT_FALSE(o.timed_out);
    EXPECT_FALSE(o.exited);  // it traps
    EXPECT_TRUE(std::regex_search(o.err, std::regex(R"(runner_fixture\.cpp\(\d+:\d+\) runtime assertion: the crash message\n)")))
        << o.err;
}

TEST(RunnerFixture, ManyTestsOverSeveralPackages) {
    const Outcome o = run_fixture("many");
    ASSERT_FALSE(o.timed_out);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.exit_code, 1);
    const std::string err = mask(o.err);

    // The notices come first, above every test's line.
    EXPECT_EQ(err.substr(0, NOTICES.size()), NOTICES);
    EXPECT_EQ(count_of(err, INFO + "[runner_fixture.cpp:N:test_logs_info()] informational line\n"), 2u);
    EXPECT_EQ(count_of(err, WARN + "[runner_fixture.cpp:N:test_warning()] just a warning\n"), 1u);
    const std::string two = ERROR + "[runner_fixture.cpp:N:test_two_errors()] ";
    EXPECT_LT(err.find(two + "first problem\n"), err.find(two + "second problem\n"));
    EXPECT_EQ(count_of(err, ERROR + "[runner_fixture.cpp:N:test_expect()] expected failure here\n"), 1u);
    EXPECT_EQ(count_of(err, ERROR + "[runner_fixture.cpp:N:test_expectf()] /tmp/x.vesk should contain zero errors\n"), 1u);

    // Names are padded to the package column (9 + 2) plus the longest test name (15).
    const std::string summary =
        "Finished 27 tests in D. \x1b[31m4\x1b[0m tests failed.\n"
        " - pkg_beta.test_expect      \texpected failure here\n"
        " - pkg_beta.test_two_errors  \tsecond problem\n"
        " - pkg_beta.test_unknown     \tTest failed for unknown reasons.\n"
        " - pkg_delta.test_expectf    \t/tmp/x.vesk should contain zero errors\n"
        "\nTo run only the failed tests, use:\n"
        "\t-define:VESK_TEST_NAMES=pkg_beta.test_expect,pkg_beta.test_two_errors,pkg_beta.test_unknown,"
        "pkg_delta.test_expectf,\n\n";
    ASSERT_GE(err.size(), summary.size());
    EXPECT_EQ(err.substr(err.size() - summary.size()), summary);
    // Nothing but log lines before the summary.
    std::string lines = err.substr(0, err.size() - summary.size());
    EXPECT_EQ(count_of(lines, "\n"), 3u + 2 + 1 + 2 + 1 + 1);

    // The last frame: four packages, all done, and an empty status line.
    const int64_t workers = workers_for(27);
    EXPECT_NE(o.out.find(pad(std::to_string(workers) + (workers == 1 ? " thread" : " threads"), 37) +
                         "    0/  27 :: total\n"),
              std::string::npos);
    const std::string last =
        "\x1b[5F\x1b[J\x1b]2;Vesk test runner (27/27)\x1b\\\x1b[?7l"
        "pkg_alpha  [\x1b[32m||||||||||" + std::string(14, ' ') + "\x1b[0m]        10 :: [package done]\n"
        "pkg_beta   [\x1b[31m|||\x1b[32m|" + std::string(20, ' ') +
        "\x1b[0m]         4 :: [package done] (\x1b[31m3\x1b[0m failed)\n"
        "pkg_delta  [\x1b[31m|" + std::string(23, ' ') +
        "\x1b[0m]         1 :: [package done] (\x1b[31m1\x1b[0m failed)\n"
        "pkg_gamma  [\x1b[32m||||||||||||" + std::string(12, ' ') + "\x1b[0m]        12 :: [package done]\n"
        "\n\x1b[?7h\x1b[?25h";
    ASSERT_GE(o.out.size(), last.size());
    EXPECT_EQ(o.out.substr(o.out.size() - last.size()), last);
}

TEST(RunnerFixture, MemoryReports) {
    const Outcome o = run_fixture("memory");
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.exit_code, 0);  // leaks and bad frees never fail a test
    const std::string err = mask(o.err);
    const std::string leak = "\n        +++ leak ";
    const std::string leaks_head = INFO + "<      350B/      400B> <      400B> (    1/    4) :: pkg_mem.test_leaks";
    const size_t at = err.find(leaks_head);
    ASSERT_NE(at, std::string::npos) << err;
    // The report runs until the first line feed that does not start one of its lines.
    size_t end = at + leaks_head.size();
    while (err.compare(end, 9, "\n        ") == 0) end = err.find('\n', end + 1);
    const std::string report = err.substr(at + leaks_head.size(), end - at - leaks_head.size());
    EXPECT_EQ(count_of(report, leak), 3u) << report;
    EXPECT_EQ(count_of(report, "\n"), 3u);
    EXPECT_EQ(count_of(report, leak + "      100B @ ADDR [runner_fixture.cpp:N:test_leaks()]"), 1u) << report;
    EXPECT_EQ(count_of(report, leak + "      200B @ ADDR [runner_fixture.cpp:N:test_leaks()]"), 1u) << report;
    EXPECT_EQ(count_of(report, leak + "       50B @ ADDR [runner_fixture.cpp:N:test_leaks()]"), 1u) << report;

    EXPECT_TRUE(std::regex_search(err, std::regex(R"(\(\s+\d+/\s+0\) :: pkg_mem\.test_bad_free\n        \+\+\+ bad free        @ ADDR \[runner_fixture\.cpp:N:test_bad_free\(\)\]\n)")))
        << err;
    EXPECT_EQ(count_of(err, "pkg_mem.test_clean"), 0u);
    EXPECT_NE(err.find("Finished 3 tests in D. All tests were \x1b[32msuccessful.\x1b[0m\n\n"), std::string::npos);
}

TEST(RunnerFixture, AFloodOfLogLinesKeepsItsOrder) {
    const Outcome o = run_fixture("flood");
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.exit_code, 0);
    const std::string err = mask(o.err);
    for (const char* name : {"flood_a", "flood_b"}) {
        size_t last = 0;
        for (int i = 0; i < 3000; i++) {
            char text[64];
            snprintf(text, sizeof text, "%s()] %s %04d\n", name, name, i);
            const size_t at = err.find(text, last);
            ASSERT_NE(at, std::string::npos) << name << " line " << i;
            last = at + 1;
        }
        EXPECT_EQ(count_of(err, std::string(name) + "()] "), 3000u);
    }
}

TEST(RunnerFixture, InterruptEndsABusyLoopingRunInBoundedTime) {
    int signals_sent = 0;
    const Outcome o = run_fixture("interrupt", [&](pid_t pid, const std::string& out, const std::string& err) {
        // Once the quick test is counted and the busy one runs.
        if (out.find("Vesk test runner (1/2)") == std::string::npos) return false;
        if (err.find("busy loop started") == std::string::npos) return false;
        kill(pid, SIGINT);
        kill(pid, SIGINT);  // a second one changes nothing
        signals_sent = 2;
        return true;
    });
    ASSERT_FALSE(o.timed_out) << mask(o.err);
    ASSERT_EQ(signals_sent, 2);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_LT(o.seconds_after_trigger, 15.0);  // the grace periods are a few seconds; never forever
    const std::string err = mask(o.err);
    const std::string tail = "\nCaught interrupt signal. Stopping all tests.\n"
                             "Finished 1 test in D. \x1b[90m1\x1b[0m test was left undone.\n";
    ASSERT_GE(err.size(), tail.size());
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail);
    EXPECT_EQ(count_of(err, "Caught interrupt signal."), 1u);
    ASSERT_GE(o.out.size(), 6u);
    EXPECT_EQ(o.out.substr(o.out.size() - 6), "\x1b[?25h");
}

TEST(RunnerFixture, InterruptStillWritesTheQueuedFailureMessage) {
    const Outcome o = run_fixture("interrupt_self");
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.exit_code, 1);
    const std::string err = mask(o.err);
    const std::string line =
        ERROR + "[runner_fixture.cpp:N:test_fails_then_interrupts()] the reason the user must see\n";
    const size_t at = err.find(line);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_LT(at, err.find("\nCaught interrupt signal. Stopping all tests.\n"));
    // The timed-out test is counted; the one that failed but had not ended is
    // left undone yet listed with its reason.
    const std::string tail = "\nCaught interrupt signal. Stopping all tests.\n"
                             "Finished 1 test in D. \x1b[90m1\x1b[0m test was left undone. \x1b[31m1\x1b[0m test failed.\n"
                             " - pkg_self.test_fails_then_interrupts \tthe reason the user must see\n"
                             " - pkg_self.test_holds_the_main_thread \tTest timed out.\n\n";
    ASSERT_GE(err.size(), tail.size());
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail);
}

TEST(RunnerFixture, FailTimeoutStopsTheTestAndRunsItsCleanup) {
    const Outcome o = run_fixture("timeout");
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.exit_code, 1);
    const std::string err = mask(o.err);
    EXPECT_EQ(count_of(err, ERROR + "[runner_fixture.cpp:N:test_sleeps_past_timeout()] Test timed out.\n"), 1u) << err;
    EXPECT_EQ(count_of(err, "cleanup ran for test_sleeps_past_timeout\n"), 1u);
    EXPECT_EQ(count_of(err, "was not stopped"), 0u);
    const std::string summary = "Finished 2 tests in D. \x1b[31m1\x1b[0m test failed.\n"
                                " - pkg_to.test_sleeps_past_timeout \tTest timed out.\n"
                                "\nTo run only the failed test, use:\n"
                                "\t-define:VESK_TEST_NAMES=pkg_to.test_sleeps_past_timeout,\n\n";
    ASSERT_GE(err.size(), summary.size());
    EXPECT_EQ(err.substr(err.size() - summary.size()), summary);
}

TEST(RunnerFixture, ATestFinishingWhileItTimesOutIsCountedOnce) {
    const Outcome o = run_fixture("late");
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.exit_code, 1);
    const std::string summary = "Finished 1 test in D. The test \x1b[31mfailed.\x1b[0m\n"
                                " - pkg_late.test_finishes_late \tTest timed out.\n\n";
    const std::string err = mask(o.err);
    ASSERT_GE(err.size(), summary.size());
    EXPECT_EQ(err.substr(err.size() - summary.size()), summary) << err;
}

TEST(RunnerFixture, CleanupOfATestStoppedLateWaitsForItsWorker) {
    const Outcome o = run_fixture("slow_stop");
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.exit_code, 1);
    const std::string err = mask(o.err);
    EXPECT_EQ(count_of(err, "cleanup ran for test_stops_after_the_grace\n"), 1u) << err;
    EXPECT_EQ(count_of(err, "was not stopped"), 0u);
    EXPECT_EQ(count_of(err, "+++ leak"), 0u) << err;  // the clean-up list was freed before the report
    const std::string summary = "Finished 1 test in D. The test \x1b[31mfailed.\x1b[0m\n"
                                " - pkg_slow.test_stops_after_the_grace \tTest timed out.\n\n";
    ASSERT_GE(err.size(), summary.size());
    EXPECT_EQ(err.substr(err.size() - summary.size()), summary) << err;
}

TEST(RunnerFixture, TimeoutCleansUpTheSlotOfItsOwnTestWhenNamesRepeat) {
    const Outcome o = run_fixture("duplicates");
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.exit_code, 1);
    const std::string err = mask(o.err);
    EXPECT_EQ(count_of(err, "cleanup of the second\n"), 1u) << err;
    EXPECT_EQ(count_of(err, "cleanup of the first\n"), 1u) << err;
    EXPECT_EQ(count_of(err, "the other test's clean-up never ran"), 0u) << err;
    const std::string summary = "Finished 2 tests in D. \x1b[31m1\x1b[0m test failed.\n"
                                " - pkg_dup.test_same \tTest timed out.\n"
                                "\nTo run only the failed test, use:\n"
                                "\t-define:VESK_TEST_NAMES=pkg_dup.test_same,\n\n";
    ASSERT_GE(err.size(), summary.size());
    EXPECT_EQ(err.substr(err.size() - summary.size()), summary) << err;
}

}  // namespace

namespace {

TEST(RunnerFixture, TerminalKeepsOnlyTheLastFrame) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    const std::string screen = test_support::terminal_screen_after(std::string(RUNNER_FIXTURE_PATH) + " many", 120, 40);
    ASSERT_FALSE(screen.empty());
    // Every earlier frame was erased by the next one: one row per package, all
    // finished, no status line left, and the summary below the rows.
    for (const char* package : {"pkg_alpha  ", "pkg_beta   ", "pkg_delta  ", "pkg_gamma  "}) {
        EXPECT_EQ(count_of(screen, std::string(package) + "["), 1u) << package << "\n" << screen;
    }
    EXPECT_EQ(count_of(screen, "[package done]"), 4u) << screen;
    EXPECT_EQ(count_of(screen, ":: total"), 0u) << screen;
    const size_t last_row = screen.rfind("[package done]");
    const size_t summary = screen.find("Finished 27 tests in ");
    ASSERT_NE(summary, std::string::npos) << screen;
    EXPECT_LT(last_row, summary);
}

}  // namespace
