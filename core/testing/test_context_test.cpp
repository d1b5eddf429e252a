#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/logging/log.h"
#include "core/runtime/allocator.h"
#include "core/runtime/context.h"
#include "core/testing/events.h"
#include "core/testing/logger_procs.h"
#include "core/testing/test_context.h"

namespace testing {
namespace {

// ---- end_t ---------------------------------------------------------------------

struct Cleanup_Record {
    int which;
    int64_t user_index;  // of the context the callback ran under
};
std::vector<Cleanup_Record> cleanups;

void record_cleanup(void* data) {
    cleanups.push_back({static_cast<int>(reinterpret_cast<intptr_t>(data)), runtime::context().user_index});
}

TEST(EndT, RunsLastAddedFirstUnderEachSavedContextThenEmptiesTheList) {
    cleanups.clear();
    Test_Context t{};
    for (int i = 1; i <= 3; i++) {
        runtime::Context saved = runtime::context();
        saved.user_index = 100 + i;
        ASSERT_EQ(runtime::append(t.cleanup_stack, Cleanup_Entry{record_cleanup, reinterpret_cast<void*>(intptr_t{i}), saved}),
                  runtime::Allocator_Error::None);
    }
    const int64_t caller_index = runtime::context().user_index;
    end_t(&t);
    ASSERT_EQ(cleanups.size(), 3u);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(cleanups[static_cast<size_t>(k)].which, 3 - k);
        EXPECT_EQ(cleanups[static_cast<size_t>(k)].user_index, 100 + 3 - k);
    }
    EXPECT_EQ(runtime::context().user_index, caller_index);
    EXPECT_EQ(t.cleanup_stack.data, nullptr);
    EXPECT_EQ(t.cleanup_stack.len, 0);
    EXPECT_EQ(t.cleanup_stack.cap, 0);
    EXPECT_EQ(t.cleanup_stack.allocator.procedure, nullptr);
    end_t(&t);  // an empty list is fine
    EXPECT_EQ(cleanups.size(), 3u);
}

// ---- run_test_task and the test logger ------------------------------------------

/// The logger of the thread that runs a task, outside the task: keeps the texts.
void record_caller_line(void* data, runtime::Logger_Level, std::string_view text, runtime::Logger_Options,
                        runtime::Source_Code_Location) {
    static_cast<std::vector<std::string>*>(data)->emplace_back(text);
}

/// A slot with its own channel, run on a thread while this thread drains the
/// channel (so a test that logs more than 16 lines waits in its sends).
struct Task_Run {
    Task_Slot slot{};
    std::vector<Channel_Event> events;

    /// The worker's logger around the task, and what it was once the task returned.
    std::vector<std::string> caller_lines;
    runtime::Logger logger_after{};

    explicit Task_Run(Test_Proc proc, int64_t test_index = 7) {
        auto ch = thread::channel_make<Channel_Event>(runtime::heap_allocator(), EVENT_CHANNEL_CAPACITY);
        EXPECT_EQ(ch.error, runtime::Allocator_Error::None);
        slot.test = {"pkg", "test", proc};
        slot.test_context.event_sender = ch.value;
        slot.test_context.message_allocator = runtime::heap_allocator();

        thread::Task task{run_test_task, &slot, test_index, runtime::heap_allocator()};
        std::thread worker([task, this] {
            // The worker has a logger of its own before the task, as a pool
            // thread has; the task must leave it as it found it.
            runtime::Context c = runtime::context();
            c.logger = {record_caller_line, &caller_lines, runtime::Logger_Level::Debug, {}};
            runtime::Context_Guard guard(c);
            logging::info("before the task");
            run_test_task(task);
            logging::info("after the task");
            logger_after = runtime::context().logger;
        });
        const runtime::Time deadline = runtime::add(runtime::now(), runtime::Duration{10 * runtime::SECOND.nanoseconds});
        bool ended = false;
        while (!ended && runtime::now() < deadline) {
            Channel_Event e;
            if (!thread::channel_try_recv(ch.value, &e)) continue;
            events.push_back(e);
            ended = e.tag == Event_Tag::State_Change && has_ended(e.state_change.new_state);
        }
        worker.join();
        EXPECT_TRUE(ended);
        Channel_Event extra;
        EXPECT_FALSE(thread::channel_try_recv(ch.value, &extra));
        thread::channel_destroy(ch.value);
    }
    ~Task_Run() {
        for (const Channel_Event& e : events) {
            if (e.tag != Event_Tag::Log_Message) continue;
            runtime::delete_string(e.log_message.text, runtime::heap_allocator());
            runtime::delete_string(e.log_message.formatted_text, runtime::heap_allocator());
        }
    }
    std::vector<const Event_Log_Message*> logs() const {
        std::vector<const Event_Log_Message*> v;
        for (const Channel_Event& e : events) {
            if (e.tag == Event_Tag::Log_Message) v.push_back(&e.log_message);
        }
        return v;
    }
    Test_State final_state() const { return events.back().state_change.new_state; }
};

void logs_info_and_warning(Test_Context*) {
    logging::log(runtime::Logger_Level::Debug, "not sent");
    logging::info("hello");
    logging::logf(runtime::Logger_Level::Warning, "careful {}", 1);
}

TEST(RunTestTask, EventsFrameTheTestAndOnlyErrorsFail) {
    Task_Run r(logs_info_and_warning);
    ASSERT_EQ(r.events.size(), 5u);
    EXPECT_EQ(r.events[0].tag, Event_Tag::New_Test);
    EXPECT_EQ(r.events[0].new_test.test_index, 7);
    EXPECT_EQ(r.events[1].tag, Event_Tag::State_Change);
    EXPECT_EQ(r.events[1].state_change.new_state, Test_State::Running);
    auto logs = r.logs();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0]->level, runtime::Logger_Level::Info);
    EXPECT_EQ(logs[0]->text, "hello");
    EXPECT_EQ(logs[1]->level, runtime::Logger_Level::Warning);
    EXPECT_EQ(logs[1]->text, "careful 1");
    EXPECT_LE(logs[0]->time, logs[1]->time);
    EXPECT_EQ(r.events[4].tag, Event_Tag::State_Change);
    EXPECT_EQ(r.final_state(), Test_State::Successful);
    EXPECT_EQ(r.slot.test_context.logged_error_count, 0);
}

int expect_line = 0;
void test_parse_demo(Test_Context* t) {
    expect_line = __LINE__ + 1;
    const bool first = testing::expect(t, false, "parser.parse_package_from_path failed");
    const bool second = testing::expect(t, true, "never logged");
    const bool third = testing::expectf(t, 1 + 1 == 3, "{} should contain zero errors", "/x/a.vesk");
    const bool fourth = testing::expectf(t, true, "{}", "never logged");
    logging::log(runtime::Logger_Level::Fatal, "fatal counts too");
    testing::expect(t, !first && second && !third && fourth, "expectations return their condition");
}

TEST(RunTestTask, ExpectationsLogTheirCallSiteAndFailTheTest) {
    Task_Run r(test_parse_demo);
    EXPECT_EQ(r.final_state(), Test_State::Failed);
    EXPECT_EQ(r.slot.test_context.logged_error_count, 3);
    auto logs = r.logs();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0]->level, runtime::Logger_Level::Error);
    EXPECT_EQ(logs[0]->text, "parser.parse_package_from_path failed");
    const std::string where = "] [test_context_test.cpp:" + std::to_string(expect_line) + ":test_parse_demo()] ";
    const std::string line0(logs[0]->formatted_text);
    EXPECT_TRUE(line0.rfind("\x1b[31m[ERROR] --- \x1b[0m[", 0) == 0) << line0;
    EXPECT_NE(line0.find(where + "parser.parse_package_from_path failed"), std::string::npos) << line0;
    EXPECT_EQ(logs[1]->text, "/x/a.vesk should contain zero errors");
    const std::string where2 = "[test_context_test.cpp:" + std::to_string(expect_line + 2) + ":test_parse_demo()] ";
    EXPECT_NE(std::string(logs[1]->formatted_text).find(where2), std::string::npos) << logs[1]->formatted_text;
    EXPECT_EQ(logs[2]->level, runtime::Logger_Level::Fatal);
}

void floods(Test_Context*) {
    for (int i = 0; i < 200; i++) logging::infof("line {:03}", i);
}

TEST(RunTestTask, AFullChannelHoldsTheSenderAndKeepsTheOrder) {
    Task_Run r(floods);
    auto logs = r.logs();
    ASSERT_EQ(logs.size(), 200u);
    for (size_t i = 0; i < logs.size(); i++) EXPECT_EQ(logs[i]->text, fmt::format("line {:03}", i));
    EXPECT_EQ(r.final_state(), Test_State::Successful);
}

void raises_its_count(Test_Context* t) { t->logged_error_count += 1; }

TEST(RunTestTask, ARaisedErrorCountFailsWithoutAMessage) {
    Task_Run r(raises_its_count);
    EXPECT_EQ(r.final_state(), Test_State::Failed);
    EXPECT_TRUE(r.logs().empty());
    EXPECT_TRUE(failed(&r.slot.test_context));
}

runtime::Logger seen_logger{};
int logs_inside_line = 0;
void looks_at_its_logger(Test_Context*) {
    seen_logger = runtime::context().logger;
    logs_inside_line = __LINE__ + 1;
    logging::info("inside the test");
}

TEST(RunTestTask, InstallsTheTestLoggerForTheTestOnly) {
    Task_Run r(looks_at_its_logger);
    // During the test: the test logger on the test's own context, from Info
    // up, with level, date-time and call-site headers in colour.
    EXPECT_EQ(seen_logger.procedure, test_logger_proc);
    EXPECT_EQ(seen_logger.data, &r.slot.test_context);
    EXPECT_EQ(seen_logger.lowest_level, runtime::Logger_Level::Info);
    using O = runtime::Logger_Option;
    EXPECT_EQ(seen_logger.options, (runtime::Logger_Options{O::Level, O::Date, O::Time, O::Short_File_Path, O::Line,
                                                             O::Procedure, O::Terminal_Color}));
    auto logs = r.logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]->text, "inside the test");
    const std::string line(logs[0]->formatted_text);
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\x1b\[0m\[INFO \] --- \x1b\[0m\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] )"
                                                  R"(\[test_context_test\.cpp:)" +
                                                  std::to_string(logs_inside_line) +
                                                  R"(:looks_at_its_logger\(\)\] inside the test)")))
        << line;

    // Before and after it: the worker's own logger, which got neither the
    // test's line nor anything but its own two.
    EXPECT_EQ(r.logger_after.procedure, record_caller_line);
    EXPECT_EQ(r.logger_after.data, &r.caller_lines);
    EXPECT_EQ(r.caller_lines, (std::vector<std::string>{"before the task", "after the task"}));
}

}  // namespace
}  // namespace testing
