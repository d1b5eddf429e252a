#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/logging/headers.h"
#include "core/logging/log.h"

namespace logging {
namespace {

using O = Logger_Option;

// 2024-03-05 07:04:09.250 UTC.
constexpr runtime::Time FIXED_TIME{(1709622249LL * 1000 + 250) * 1000 * 1000};

std::string headers(Logger_Options options, Logger_Level level, runtime::Source_Code_Location loc) {
    char storage[1024];
    Fixed_Builder b = make_fixed_builder(storage, sizeof storage);
    do_level_header(options, b, level);
    do_time_header(options, b, FIXED_TIME);
    do_location_header(options, b, loc);
    return std::string(fixed_builder_string(b));
}

// The clock header must not follow the process's time zone.
class Headers : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        had_tz_ = old != nullptr;
        if (had_tz_) old_tz_ = old;
        setenv("TZ", "America/New_York", 1);
        tzset();
    }
    void TearDown() override {
        if (had_tz_) setenv("TZ", old_tz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool had_tz_ = false;
    std::string old_tz_;
};

TEST_F(Headers, LayoutForEachOptionSet) {
    const runtime::Source_Code_Location loc{"/a/b/c.txt", 15, 3, "p"};
    struct Case {
        Logger_Options options;
        Logger_Level level;
        const char* want;
    } cases[] = {
        {{}, Logger_Level::Info, ""},
        {{O::Thread_Id}, Logger_Level::Info, ""},
        {{O::Level}, Logger_Level::Warning, "[WARN ] --- "},
        {{O::Level}, Logger_Level::Debug, "[DEBUG] --- "},
        {{O::Level}, Logger_Level::Fatal, "[FATAL] --- "},
        {{O::Level, O::Terminal_Color}, Logger_Level::Debug, "\x1b[90m[DEBUG] --- \x1b[0m"},
        {{O::Level, O::Terminal_Color}, Logger_Level::Info, "\x1b[0m[INFO ] --- \x1b[0m"},
        {{O::Level, O::Terminal_Color}, Logger_Level::Warning, "\x1b[33m[WARN ] --- \x1b[0m"},
        {{O::Level, O::Terminal_Color}, Logger_Level::Error, "\x1b[31m[ERROR] --- \x1b[0m"},
        {{O::Level, O::Terminal_Color}, Logger_Level::Fatal, "\x1b[31m[FATAL] --- \x1b[0m"},
        // Colour alone writes nothing: it only decorates the level header.
        {{O::Terminal_Color}, Logger_Level::Error, ""},
        {{O::Date}, Logger_Level::Info, "[2024-03-05] "},
        {{O::Time}, Logger_Level::Info, "[07:04:09] "},
        {{O::Date, O::Time}, Logger_Level::Info, "[2024-03-05 07:04:09] "},
        {{O::Short_File_Path, O::Line, O::Procedure}, Logger_Level::Info, "[c.txt:15:p()] "},
        {{O::Short_File_Path, O::Long_File_Path}, Logger_Level::Info, "[c.txt] "},
        {{O::Long_File_Path}, Logger_Level::Info, "[/a/b/c.txt] "},
        {{O::Long_File_Path, O::Line}, Logger_Level::Info, "[/a/b/c.txt:15] "},
        {{O::Line}, Logger_Level::Info, "[15] "},
        {{O::Procedure}, Logger_Level::Info, "[p()] "},
        {{O::Line, O::Procedure}, Logger_Level::Info, "[15:p()] "},
        // The runner's own lines.
        {{O::Level, O::Date, O::Time, O::Terminal_Color}, Logger_Level::Info,
         "\x1b[0m[INFO ] --- \x1b[0m[2024-03-05 07:04:09] "},
        // A test's lines.
        {{O::Level, O::Date, O::Time, O::Short_File_Path, O::Line, O::Procedure, O::Terminal_Color},
         Logger_Level::Error, "\x1b[31m[ERROR] --- \x1b[0m[2024-03-05 07:04:09] [c.txt:15:p()] "},
    };
    for (const Case& c : cases) EXPECT_EQ(headers(c.options, c.level, loc), c.want) << "options " << c.options.bits;
}

TEST_F(Headers, ShortPathWithoutSlashIsWhole) {
    EXPECT_EQ(headers({O::Short_File_Path, O::Line}, Logger_Level::Info, {"main.cpp", 7, 1, "f"}), "[main.cpp:7] ");
    EXPECT_EQ(headers({O::Short_File_Path}, Logger_Level::Info, {"dir/", 7, 1, "f"}), "[] ");
}

TEST_F(Headers, DatesAroundTheEpochAndFarAhead) {
    char storage[64];
    struct Case {
        runtime::Time at;
        const char* want;
    } cases[] = {
        {runtime::Time{-1}, "[1969-12-31 23:59:59] "},
        {runtime::Time{0}, "[1970-01-01 00:00:00] "},
        {runtime::Time{7258118399LL * 1000000000}, "[2199-12-31 23:59:59] "},
    };
    for (const Case& c : cases) {
        Fixed_Builder b = make_fixed_builder(storage, sizeof storage);
        do_time_header({O::Date, O::Time}, b, c.at);
        EXPECT_EQ(fixed_builder_string(b), c.want);
    }
}

TEST(LevelHeaders, TableAndOutOfRangeLevels) {
    ASSERT_EQ(Level_Headers.size(), 50u);
    for (size_t i = 0; i < Level_Headers.size(); i++) EXPECT_EQ(Level_Headers[i].size(), 12u) << i;
    EXPECT_EQ(Level_Headers[9], "[DEBUG] --- ");
    EXPECT_EQ(Level_Headers[10], "[INFO ] --- ");
    EXPECT_EQ(Level_Headers[29], "[WARN ] --- ");
    EXPECT_EQ(Level_Headers[49], "[FATAL] --- ");
    // Values outside 0..49 clamp to the table's ends instead of reading past it.
    EXPECT_EQ(level_header(static_cast<Logger_Level>(-5)), "[DEBUG] --- ");
    EXPECT_EQ(level_header(static_cast<Logger_Level>(50)), "[FATAL] --- ");
    EXPECT_EQ(level_header(static_cast<Logger_Level>(INT64_MAX)), "[FATAL] --- ");
    EXPECT_EQ(level_header(static_cast<Logger_Level>(INT64_MIN)), "[DEBUG] --- ");
    EXPECT_EQ(level_colour(static_cast<Logger_Level>(15)), "\x1b[0m");
    EXPECT_EQ(headers({O::Level, O::Terminal_Color}, static_cast<Logger_Level>(1000), {}),
              "\x1b[0m[FATAL] --- \x1b[0m");
}

TEST(FixedBuilder, CutsWhereFullAndThenAddsNothing) {
    char storage[8];
    Fixed_Builder b = make_fixed_builder(storage, sizeof storage);
    fixed_builder_write(b, "abcde");
    fixed_builder_writef(b, "{}", 12345);
    EXPECT_EQ(fixed_builder_string(b), "abcde123");
    fixed_builder_write(b, "x");
    fixed_builder_writef(b, "{}", 9);
    EXPECT_EQ(fixed_builder_string(b), "abcde123");
}

// ---- The front end -------------------------------------------------------------

struct Captured {
    Logger_Level level;
    std::string text;
    Logger_Options options;
    std::string file;
    int32_t line;
    std::string procedure;
};

void capture_proc(void* data, Logger_Level level, std::string_view text, Logger_Options options,
                  runtime::Source_Code_Location loc) {
    static_cast<std::vector<Captured>*>(data)->push_back(
        {level, std::string(text), options, base_name(loc.file_path).data(), loc.line, loc.procedure});
}

class FrontEnd : public ::testing::Test {
protected:
    std::vector<Captured> got;
    runtime::Context ctx = [this] {
        runtime::Context c = runtime::context();
        c.logger = {capture_proc, &got, Logger_Level::Info, {O::Level, O::Time}};
        return c;
    }();
};

void some_test_procedure(int value) {
    logging::infof("value {}", value);
    logging::error("failed:", value);
}

TEST_F(FrontEnd, LocationIsTheCallersBareName) {
    runtime::Context_Guard guard(ctx);
    const int line = __LINE__ - 6;
    some_test_procedure(3);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, "value 3");
    EXPECT_EQ(got[0].level, Logger_Level::Info);
    EXPECT_EQ(got[0].file, "logging_test.cpp");
    EXPECT_EQ(got[0].line, line);
    EXPECT_EQ(got[0].procedure, "some_test_procedure");
    EXPECT_EQ(got[1].text, "failed: 3");
    EXPECT_EQ(got[1].level, Logger_Level::Error);
    EXPECT_EQ(got[1].line, line + 1);
    EXPECT_EQ(got[1].procedure, "some_test_procedure");
    EXPECT_EQ(got[1].options, (Logger_Options{O::Level, O::Time}));
}

TEST_F(FrontEnd, LevelsSeparatorsAndFilter) {
    runtime::Context_Guard guard(ctx);
    std::string_view word = "w";
    logging::log(Logger_Level::Debug, "dropped");
    logging::logf(Logger_Level::Debug, "dropped {}", 1);
    logging::info{word};
    logging::log(Logger_Level::Warning, "a", 1, 2.5);
    logging::log(Logger_Level::Fatal, Separator{", "}, "x", "y");
    logging::logf(Logger_Level::Warning, "{}-{}", 1, 2);
    logging::logf(Logger_Level::Warning, "plain");
    logging::errorf("{:>4}|", 7);
    logging::logf(Logger_Level::Fatal, "f");
    logging::log(static_cast<Logger_Level>(15), "between");
    struct Want {
        Logger_Level level;
        const char* text;
    } want[] = {
        {Logger_Level::Info, "w"},
        {Logger_Level::Warning, "a 1 2.5"},
        {Logger_Level::Fatal, "x, y"},
        {Logger_Level::Warning, "1-2"},
        {Logger_Level::Warning, "plain"},
        {Logger_Level::Error, "   7|"},
        {Logger_Level::Fatal, "f"},
        {static_cast<Logger_Level>(15), "between"},
    };
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].level, want[i].level) << i;
        EXPECT_EQ(got[i].text, want[i].text) << i;
    }
}

TEST(FrontEndOff, NilProcedureDoesNothing) {
    runtime::Context c = runtime::context();
    c.logger = {nullptr, nullptr, Logger_Level::Debug, {}};
    runtime::Context_Guard guard(c);
    // Nothing to observe but that it neither crashes nor formats through a null procedure.
    logging::error("x");
    logging::errorf("{}", 1);
    EXPECT_FALSE(logger_takes(Logger_Level::Fatal));
}

}  // namespace
}  // namespace logging
