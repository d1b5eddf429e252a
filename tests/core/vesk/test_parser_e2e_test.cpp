// End to end: the shipped program, built against the real demo package and
// against demo directories that make it fail, run as a child process.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

namespace {

using test_support::Child_Outcome;
using test_support::count_of;
using test_support::run_child;
using test_support::Terminal_Outcome;
using test_support::terminal_after;
using test_support::terminal_screen_after;

const std::string INFO = "\x1b[0m[INFO ] --- \x1b[0m";
const std::string HIDE_CURSOR = "\x1b[?25l";
const std::string SHOW_CURSOR = "\x1b[?25h";
const std::string REDRAW = "\x1b[2F\x1b[J\x1b]2;Vesk test runner (";

/// The standard-error text of the three start-up notices, time headers masked.
const std::regex NOTICES_AT_START(
    "^" + std::string(R"(\x1b\[0m\[INFO \] --- \x1b\[0m\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] )") +
    R"(The random seed sent to every test is: \d+\n)" +
    R"(\x1b\[0m\[INFO \] --- \x1b\[0m\[[-: \d]+\] Memory tracking is enabled\. Tests will log their memory usage if there's an issue\.\n)" +
    R"(\x1b\[0m\[INFO \] --- \x1b\[0m\[[-: \d]+\] < Final Mem/ Total Mem> <  Peak Mem> \(#Free/Alloc\) :: \[package\.test_name\]\n)");

TEST(ParserSuite, PassesOnTheDemoPackage) {
    const Child_Outcome o = run_child({TEST_PARSER_PATH});
    ASSERT_FALSE(o.timed_out);
    ASSERT_TRUE(o.exited) << o.err;
    EXPECT_EQ(o.exit_code, 0) << o.err;

    EXPECT_TRUE(std::regex_search(o.err, NOTICES_AT_START)) << o.err;
    EXPECT_TRUE(std::regex_search(
        o.err, std::regex(R"(\nFinished 2 tests in [0-9.hmsnµ]+\. All tests were \x1b\[32msuccessful\.\x1b\[0m\n\n$)")))
        << o.err;
    // Both tests leave their trees allocated: one memory report each.
    for (const char* name : {"test_parse_bitfield", "test_parse_demo"}) {
        EXPECT_TRUE(std::regex_search(o.err, std::regex(R"(\] < *[0-9.]+[KMG]?i?B/ *[0-9.]+[KMG]?i?B> < *[0-9.]+[KMG]?i?B> \( *\d+/ *\d+\) :: test_core_vesk_parser\.)" +
                                                        std::string(name) + "\n")))
            << name << "\n" << o.err;
    }
    EXPECT_NE(o.err.find("        +++ leak "), std::string::npos);

    ASSERT_GT(o.out.size(), HIDE_CURSOR.size() + SHOW_CURSOR.size());
    EXPECT_EQ(o.out.substr(0, HIDE_CURSOR.size()), HIDE_CURSOR);
    EXPECT_EQ(o.out.substr(o.out.size() - SHOW_CURSOR.size()), SHOW_CURSOR);
    // The first frame is drawn straight; each later one starts with the redraw
    // prefix and the window title, and the last one shows both tests finished.
    const size_t frames = count_of(o.out, "\x1b[?7l");
    EXPECT_GE(frames, 2u);
    EXPECT_EQ(count_of(o.out, REDRAW), frames - 1);
    EXPECT_NE(o.out.find(REDRAW + "2/2)\x1b\\\x1b[?7ltest_core_vesk_parser  ["), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("]         2 :: [package done]\n"), std::string::npos);
}

TEST(ParserSuite, FailsWhenTheDemoDirectoryIsMissing) {
    const Child_Outcome o = run_child({TEST_PARSER_MISSING_DEMO_PATH});
    ASSERT_FALSE(o.timed_out);
    ASSERT_TRUE(o.exited) << o.err;
    EXPECT_EQ(o.exit_code, 1);
    // One failed expectation, logged from the test's own call site, and no per-file checks.
    EXPECT_EQ(count_of(o.err, "[ERROR] --- "), 1u) << o.err;
    EXPECT_TRUE(std::regex_search(
        o.err, std::regex(R"(\[test_parser\.cpp:\d+:test_parse_demo\(\)\] parser\.parse_package_from_path failed\n)")))
        << o.err;
    EXPECT_EQ(count_of(o.err, "should contain zero errors"), 0u);
    EXPECT_TRUE(std::regex_search(
        o.err, std::regex("Finished 2 tests in [0-9.hmsnµ]+\\. \x1b\\[31m1\x1b\\[0m test failed\\.\n"
                          " - test_core_vesk_parser\\.test_parse_demo\\s*\tparser\\.parse_package_from_path failed\n"
                          "\nTo run only the failed test, use:\n\t-define:VESK_TEST_NAMES=test_core_vesk_parser\\.test_parse_demo,\n\n$")))
        << o.err;
}

TEST(ParserSuite, FailsOnADemoFileWithASyntaxError) {
    const Child_Outcome o = run_child({TEST_PARSER_FAULTY_DEMO_PATH});
    ASSERT_FALSE(o.timed_out);
    ASSERT_TRUE(o.exited) << o.err;
    EXPECT_EQ(o.exit_code, 1);
    const std::string file = FAULTY_DEMO_DIR "/broken.vesk";
    // The parser's own diagnostic line, written by the worker that parsed.
    EXPECT_TRUE(std::regex_search(o.err, std::regex("(^|\n)" + std::regex_replace(file, std::regex(R"([.\[\]])"), R"(\$&)") +
                                                    R"(\(4:1\): [^\n]+\n)")))
        << o.err;
    EXPECT_NE(o.err.find(file + " should contain zero errors\n"), std::string::npos) << o.err;
    // The name column is as wide as the longest package plus two and the longest test name.
    const std::string name = "test_core_vesk_parser.test_parse_demo";
    const size_t width = (std::string("test_core_vesk_parser").size() + 2) + std::string("test_parse_bitfield").size();
    EXPECT_NE(o.err.find(" - " + name + std::string(width - name.size(), ' ') + "\t" + file + " should contain zero errors\n"),
              std::string::npos)
        << o.err;
}

/// Writes a demo package large enough that parsing it takes a while.
void write_large_demo(const std::string& dir) {
    std::filesystem::create_directories(dir);
    std::string text = "package demo\n";
    const std::string line = "// A long comment line that the parser has to read through, again and again.\n";
    while (text.size() < 8 * 1024 * 1024) text += line;
    for (int i = 0; i < 48; i++) {
        const std::string path = dir + "/part" + std::to_string(i) + ".vesk";
        struct stat st{};
        if (stat(path.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) == text.size()) continue;
        std::ofstream(path, std::ios::binary) << text;
    }
}

TEST(ParserSuite, InterruptStopsTheRunWithinSeconds) {
    write_large_demo(LARGE_DEMO_DIR);
    bool sent = false;
    const Child_Outcome o = run_child({TEST_PARSER_LARGE_DEMO_PATH}, [&](pid_t pid, const std::string& out, const std::string&) {
        // The first frame is on standard output just before the workers start.
        if (sent || out.find("total\n") == std::string::npos) return false;
        kill(pid, SIGINT);
        sent = true;
        return true;
    });
    ASSERT_TRUE(sent);
    ASSERT_FALSE(o.timed_out);
    ASSERT_TRUE(o.exited) << "signal " << o.signal << "\n" << o.err;
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_LT(o.seconds_after_trigger, 5.0);
    EXPECT_NE(o.err.find("\nCaught interrupt signal. Stopping all tests.\n"), std::string::npos) << o.err;
    EXPECT_TRUE(std::regex_search(o.err, std::regex(R"(Finished [01] tests? in [^\n]*left undone\.)"))) << o.err;
    EXPECT_EQ(o.out.substr(o.out.size() - SHOW_CURSOR.size()), SHOW_CURSOR);
}

/// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Puts `text` in the file at `path` unless it holds it already. Other tests
/// may be running the program on the same directory, so a file is replaced in
/// one step (written aside, then renamed), never truncated under a reader.
void put_file(const std::string& path, const std::string& text) {
    if (std::filesystem::exists(path) && read_file(path) == text) return;
    const std::string aside = path + ".new" + std::to_string(getpid());
    std::ofstream(aside, std::ios::binary) << text;
    std::filesystem::rename(aside, path);
}

/// Fills `dir` with the real demo package and one more file, zz_broken.vesk,
/// whose parse reports "expected an operand" at line 4, column 7.
void write_broken_demo(const std::string& dir) {
    std::filesystem::create_directories(dir);
    for (const auto& entry : std::filesystem::directory_iterator(REAL_DEMO_DIR)) {
        put_file(dir + "/" + entry.path().filename().string(), read_file(entry.path()));
    }
    put_file(dir + "/zz_broken.vesk", "package demo\n\nzz :: proc() {\n\tx := )\n}\n");
}

const std::string BROKEN_DIAGNOSTIC = BROKEN_DEMO_DIR "/zz_broken.vesk(4:7): expected an operand";

TEST(ParserSuite, ADiagnosticWrittenDuringTheRunGoesToStandardErrorWhole) {
    write_broken_demo(BROKEN_DEMO_DIR);
    const Child_Outcome o = run_child({TEST_PARSER_BROKEN_DEMO_PATH});
    ASSERT_TRUE(o.exited) << o.err;
    EXPECT_EQ(o.exit_code, 1);
    // Once, on a line of its own, after the start-up notices and before the
    // failure it causes.
    EXPECT_EQ(count_of(o.err, "\n" + BROKEN_DIAGNOSTIC + "\n"), 1u) << o.err;
    EXPECT_EQ(count_of(o.err, "expected an operand"), 1u) << o.err;
    EXPECT_TRUE(std::regex_search(o.err, NOTICES_AT_START)) << o.err;
    const size_t failure = o.err.find("zz_broken.vesk should contain zero errors\n");
    ASSERT_NE(failure, std::string::npos) << o.err;
    EXPECT_LT(o.err.find(BROKEN_DIAGNOSTIC), failure);
    EXPECT_EQ(o.out.find("expected an operand"), std::string::npos);
}

TEST(ParserSuite, ADiagnosticStaysOnScreenAboveTheReport) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    write_broken_demo(BROKEN_DEMO_DIR);
    // Whether a diagnostic lands between two frames depends on timing: several runs.
    for (int run = 0; run < 5; run++) {
        const Terminal_Outcome t = terminal_after(TEST_PARSER_BROKEN_DEMO_PATH, 160, 40);
        ASSERT_FALSE(t.screen.empty());
        EXPECT_EQ(t.exit_code, 1);
        const size_t diagnostic = t.screen.find(BROKEN_DIAGNOSTIC + "\n");
        EXPECT_NE(diagnostic, std::string::npos) << "run " << run << "\n" << t.screen;
        EXPECT_EQ(count_of(t.screen, "test_core_vesk_parser  ["), 1u) << "run " << run << "\n" << t.screen;
        EXPECT_EQ(count_of(t.screen, ":: total"), 0u) << "run " << run << "\n" << t.screen;
        const size_t row = t.screen.find("test_core_vesk_parser  [");
        EXPECT_NE(t.screen.find("]         2 :: [package done] (1 failed)\n", row), std::string::npos) << t.screen;
        EXPECT_LT(diagnostic, row);
        const size_t summary = t.screen.find("Finished 2 tests in ");
        EXPECT_NE(summary, std::string::npos) << t.screen;
        EXPECT_LT(row, summary);
    }
}

TEST(ParserSuite, TerminalShowsOneFinishedRowAndTheSummary) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    write_broken_demo(BROKEN_DEMO_DIR);
    struct Case {
        const char* program;
        const char* row_end;  // the finished row's text after its bar
        const char* verdict;
    } cases[] = {
        {TEST_PARSER_PATH, "]         2 :: [package done]\n", "All tests were successful."},
        // A parse writes a diagnostic during this run: the frames stay exact.
        {TEST_PARSER_BROKEN_DEMO_PATH, "]         2 :: [package done] (1 failed)\n", "1 test failed."},
    };
    for (const Case& c : cases) {
        const std::string screen = terminal_screen_after(c.program);
        ASSERT_FALSE(screen.empty());
        // Each frame erased the one before it: one row, no status line left.
        EXPECT_EQ(count_of(screen, "test_core_vesk_parser  ["), 1u) << c.program << "\n" << screen;
        EXPECT_EQ(count_of(screen, "[package done]"), 1u) << screen;
        EXPECT_EQ(count_of(screen, ":: total"), 0u) << screen;
        EXPECT_EQ(count_of(screen, "2 threads"), 0u) << screen;
        const size_t row = screen.find("test_core_vesk_parser  [");
        EXPECT_NE(screen.find(c.row_end, row), std::string::npos) << screen;
        const size_t summary = screen.find("Finished 2 tests in ");
        ASSERT_NE(summary, std::string::npos) << screen;
        EXPECT_LT(row, summary);
        EXPECT_NE(screen.find(c.verdict, summary), std::string::npos) << screen;
        EXPECT_EQ(screen.find("Finished", summary + 1), std::string::npos) << screen;
    }
}

/// The report row of the parser's package as a terminal of `width` columns
/// shows it: with line wrapping off, the characters past the right edge all
/// land in the last column, so that column shows the row's last character
/// (']' of "[package done]" once finished, a test name's last letter before).
/// Returns the screen lines that show such a row with their offsets; a log
/// line that merely wraps ("... :: test_core_vesk_parser.test_parse_demo")
/// never matches, since no row shows the character at `width` - 1 in its last column.
std::vector<std::pair<size_t, std::string>> report_rows_on(const std::string& screen, size_t width) {
    const std::string row_start = "test_core_vesk_parser  [||" + std::string(22, ' ');
    const std::string shown = row_start.substr(0, std::min(width - 1, row_start.size()));
    std::vector<std::pair<size_t, std::string>> rows;
    size_t at = 0;
    while (at < screen.size()) {
        size_t end = screen.find('\n', at);
        if (end == std::string::npos) end = screen.size();
        const std::string line = screen.substr(at, end - at);
        if (line.size() == width && line.compare(0, shown.size(), shown) == 0 && line.back() != row_start[width - 1]) {
            rows.emplace_back(at, line);
        }
        at = end + 1;
    }
    return rows;
}

TEST(ParserSuite, NarrowTerminalsKeepOneRowPerFrame) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    // The status line ("2 threads", padded, and the counts) is 68 columns wide:
    // in a narrower terminal it must be cut, not wrapped, or each redraw's
    // move-up falls short and leaves earlier frames on screen.
    for (const int width : {20, 40}) {
        for (const std::string streams : {"", " 2>/dev/null"}) {
            const Terminal_Outcome t = terminal_after(std::string(TEST_PARSER_PATH) + streams, width, 40);
            ASSERT_FALSE(t.screen.empty()) << width;
            EXPECT_EQ(t.exit_code, 0) << t.screen;
            const auto rows = report_rows_on(t.screen, static_cast<size_t>(width));
            ASSERT_EQ(rows.size(), 1u) << width << streams << "\n" << t.screen;
            const size_t row = rows[0].first;
            EXPECT_EQ(rows[0].second.back(), ']') << "not finished\n" << t.screen;
            EXPECT_EQ(count_of(t.screen, "2 threads"), 0u) << width << streams << "\n" << t.screen;
            EXPECT_TRUE(t.cursor_shown);
            EXPECT_TRUE(t.wrap_on);
            if (streams.empty()) {
                EXPECT_NE(t.screen.find("Finished 2 tests", row), std::string::npos) << t.screen;
            }
        }
    }
}

/// A shell pipeline run with `$1` as the program; `P` in `shape` stands for it.
struct Pipe_Case {
    const char* program;
    const char* shape;
    int verdict;
};

/// `shape` with every P replaced by the quoted program argument.
std::string with_program(const std::string& shape) {
    return std::regex_replace(shape, std::regex("\\bP\\b"), "\"$$1\"");  // $$: a plain $ in the replacement
}

TEST(ParserSuite, ClosedPipesEndTheRunWithItsVerdict) {
    // The realistic readers that leave early, then readers that close the pipe
    // before the program starts, so that its very first write meets it closed.
    const std::vector<Pipe_Case> cases = {
        {TEST_PARSER_PATH, "P 2>&1 >/dev/null | head -n 1", 0},
        {TEST_PARSER_FAULTY_DEMO_PATH, "P 2>/dev/null | head -c 10", 1},
        {TEST_PARSER_PATH, "{ sleep 0.2; exec P; } 2>&1 >/dev/null | (exec 0<&-; sleep 1)", 0},
        {TEST_PARSER_PATH, "{ sleep 0.2; exec P; } 2>/dev/null | (exec 0<&-; sleep 1)", 0},
        {TEST_PARSER_FAULTY_DEMO_PATH, "{ sleep 0.2; exec P; } 2>&1 | (exec 0<&-; sleep 1)", 1},
    };
    for (const Pipe_Case& c : cases) {
        const std::string script = with_program(c.shape) + "; exit ${PIPESTATUS[0]}";
        const Child_Outcome o = run_child({"/bin/bash", "-c", script, "bash", c.program});
        ASSERT_FALSE(o.timed_out) << c.shape;
        ASSERT_TRUE(o.exited) << c.shape;
        EXPECT_EQ(o.exit_code, c.verdict) << c.program << ": " << c.shape << "\n" << o.err;
    }

    // Standard output closed, standard error kept: the summary is all there.
    const Child_Outcome o = run_child(
        {"/bin/bash", "-c", with_program("{ sleep 0.2; exec P; } | (exec 0<&-; sleep 1); exit ${PIPESTATUS[0]}"), "bash",
         TEST_PARSER_FAULTY_DEMO_PATH});
    EXPECT_EQ(o.exit_code, 1) << o.err;
    EXPECT_TRUE(std::regex_search(o.err, std::regex("Finished 2 tests in [^\n]+ \x1b\\[31m1\x1b\\[0m test failed\\.\n")))
        << o.err;
}

TEST(ParserSuite, ClosedPipeLeavesTheTerminalRestored) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    write_large_demo(LARGE_DEMO_DIR);
    const std::vector<Pipe_Case> cases = {
        // The frames reach the terminal; standard error is a pipe whose reader
        // leaves after one line.
        {TEST_PARSER_FAULTY_DEMO_PATH, "P 2>&1 >/dev/tty | head -n 1", 1},
        // The start of a frame (cursor hidden, line wrapping off) reaches the
        // terminal through a reader that leaves. The restore can only follow
        // what the reader wrote once the reader has gone, so the program here
        // is one that runs for a while (about a second).
        {TEST_PARSER_LARGE_DEMO_PATH, "P | head -c 20", 0},
    };
    for (const Pipe_Case& c : cases) {
        const std::string command =
            std::regex_replace(std::string(c.shape), std::regex("\\bP\\b"), c.program) + "; (exit ${PIPESTATUS[0]})";
        const Terminal_Outcome t = terminal_after(command);
        ASSERT_FALSE(t.screen.empty()) << c.shape;
        EXPECT_EQ(t.exit_code, c.verdict) << c.shape << "\n" << t.screen;
        EXPECT_TRUE(t.cursor_shown) << c.shape << "\n" << t.screen;
        EXPECT_TRUE(t.wrap_on) << c.shape << "\n" << t.screen;
    }
}

}  // namespace
