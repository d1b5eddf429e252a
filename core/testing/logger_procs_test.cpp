#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/logging/log.h"
#include "core/runtime/allocator.h"
#include "core/runtime/context.h"
#include "core/testing/events.h"
#include "core/testing/logger_procs.h"
#include "core/testing/test_context.h"

namespace testing {
namespace {

// 2024-03-05 07:04:09.999 UTC.
constexpr runtime::Time FIXED_TIME{(1709622249LL * 1000 + 999) * 1000 * 1000};

class Lines : public ::testing::Test {
protected:
    void SetUp() override {
        // The time header is UTC whatever the zone of the process.
        setenv("TZ", "Asia/Kolkata", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }

    std::string line(runtime::Logger_Level level, std::string_view text, runtime::Logger_Options options,
                     runtime::Source_Code_Location loc) {
        const std::string_view l = format_log_text(level, text, options, loc, FIXED_TIME, runtime::heap_allocator());
        std::string s(l);
        EXPECT_EQ(l.data()[l.size()], '\0');
        runtime::delete_string(l, runtime::heap_allocator());
        return s;
    }
};

TEST_F(Lines, TheRunnersAndATestsLayout) {
    const runtime::Source_Code_Location loc{"/src/tests/core/vesk/test_parser.cpp", 42, 5, "test_parse_demo"};
    struct Case {
        runtime::Logger_Level level;
        runtime::Logger_Options options;
        const char* text;
        const char* want;
    } cases[] = {
        {runtime::Logger_Level::Info, RUNNER_LOGGER_OPTIONS, "abc", "\x1b[0m[INFO ] --- \x1b[0m[2024-03-05 07:04:09] abc"},
        {runtime::Logger_Level::Error, TEST_LOGGER_OPTIONS, "bad parse",
         "\x1b[31m[ERROR] --- \x1b[0m[2024-03-05 07:04:09] [test_parser.cpp:42:test_parse_demo()] bad parse"},
        {runtime::Logger_Level::Warning, TEST_LOGGER_OPTIONS, "",
         "\x1b[33m[WARN ] --- \x1b[0m[2024-03-05 07:04:09] [test_parser.cpp:42:test_parse_demo()] "},
        {runtime::Logger_Level::Warning, {runtime::Logger_Option::Level}, "w", "[WARN ] --- w"},
        {runtime::Logger_Level::Info, {}, "bare", "bare"},
    };
    for (const Case& c : cases) EXPECT_EQ(line(c.level, c.text, c.options, loc), c.want) << c.text;
}

TEST_F(Lines, HeadersAreCutAt1024BytesAndTheMessageFollowsWhole) {
    const std::string proc(2000, 'p');
    const std::string message(3000, 'm');
    const std::string l = line(runtime::Logger_Level::Error, message, TEST_LOGGER_OPTIONS, {"a/f.cpp", 1, 1, proc.c_str()});
    const std::string before_proc = "\x1b[31m[ERROR] --- \x1b[0m[2024-03-05 07:04:09] [f.cpp:1:";
    ASSERT_EQ(l.size(), 1024 + message.size());
    EXPECT_EQ(l.substr(0, before_proc.size()), before_proc);
    EXPECT_EQ(l.substr(before_proc.size(), 1024 - before_proc.size()), std::string(1024 - before_proc.size(), 'p'));
    EXPECT_EQ(l.substr(1024), message);

    // A header of exactly 1024 bytes is whole.
    const std::string exact_proc(1024 - before_proc.size() - 4, 'q');  // leaves room for "()] "
    const std::string e = line(runtime::Logger_Level::Error, "x", TEST_LOGGER_OPTIONS, {"f.cpp", 1, 1, exact_proc.c_str()});
    EXPECT_EQ(e, before_proc + exact_proc + "()] x");
}

TEST(RunnerLogger, QueuesLinesWithTheContextAllocator) {
    runtime::Dynamic_Array<Queued_Log_Message> queue{};
    queue.allocator = runtime::heap_allocator();
    runtime::Context c = runtime::context();
    c.allocator = runtime::heap_allocator();
    c.logger = {runner_logger_proc, &queue, runtime::Logger_Level::Info, RUNNER_LOGGER_OPTIONS};
    {
        runtime::Context_Guard guard(c);
        const runtime::Time before = runtime::now();
        logging::log(runtime::Logger_Level::Debug, "dropped");
        logging::info("first");
        logging::logf(runtime::Logger_Level::Warning, "second {}", 2);
        ASSERT_EQ(queue.len, 2);
        EXPECT_GE(queue[0].logged_at, before);
        EXPECT_LE(queue[0].logged_at, queue[1].logged_at);
    }
    EXPECT_EQ(queue[0].log_level, runtime::Logger_Level::Info);
    EXPECT_EQ(queue[1].log_level, runtime::Logger_Level::Warning);
    EXPECT_TRUE(queue[0].log_line.rfind("\x1b[0m[INFO ] --- \x1b[0m[", 0) == 0);
    EXPECT_EQ(queue[0].log_line.substr(queue[0].log_line.size() - 7), "] first");
    EXPECT_EQ(queue[1].log_line.substr(queue[1].log_line.size() - 10), "] second 2");
    for (const Queued_Log_Message& m : queue) {
        EXPECT_EQ(m.line_allocator.procedure, runtime::heap_allocator().procedure);
        runtime::delete_string(m.log_line, m.line_allocator);
    }
    runtime::destroy(queue);
}

}  // namespace
}  // namespace testing
