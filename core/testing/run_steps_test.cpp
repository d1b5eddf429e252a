#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/mem/tracking_allocator.h"
#include "core/runtime/allocator.h"
#include "core/runtime/context.h"
#include "core/testing/run_state.h"
#include "core/testing/runner.h"

namespace testing {
namespace {

void nop(Test_Context*) {}

// ---- Orderings -----------------------------------------------------------------

TEST(Ordering, TableByPackageThenTestUnsignedShorterFirst) {
    struct Case {
        Test_Entry a, b;
        bool less;
    } cases[] = {
        {{"a", "z", nop}, {"b", "a", nop}, true},    // package first
        {{"b", "a", nop}, {"a", "z", nop}, false},
        {{"p", "a", nop}, {"p", "b", nop}, true},    // then test
        {{"p", "b", nop}, {"p", "a", nop}, false},
        {{"p", "x", nop}, {"p", "x", nop}, false},   // equal rows
        {{"ab", "x", nop}, {"abc", "a", nop}, true},  // shorter first
        {{"p", "abc", nop}, {"p", "ab", nop}, false},
        {{"p", "\xff", nop}, {"p", "a", nop}, false},  // bytes are unsigned
        {{"p", "a", nop}, {"p", "\xc3\xa9", nop}, true},
        {{"Z", "x", nop}, {"a", "x", nop}, true},    // bytewise, not by case
        {{"", "x", nop}, {"a", "x", nop}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test_entry_less(c.a, c.b), c.less) << c.a.package_name << "." << c.a.test_name << " < "
                                                    << c.b.package_name << "." << c.b.test_name;
    }

    Test_Entry table[] = {{"test_core_vesk_parser", "test_parse_demo", nop},
                          {"test_core_vesk_parser", "test_parse_bitfield", nop},
                          {"b", "\xc3\xa9", nop},
                          {"a", "x", nop},
                          {"b", "e", nop}};
    std::sort(std::begin(table), std::end(table), test_entry_less);
    const char* want[][2] = {{"a", "x"},
                             {"b", "e"},
                             {"b", "\xc3\xa9"},
                             {"test_core_vesk_parser", "test_parse_bitfield"},
                             {"test_core_vesk_parser", "test_parse_demo"}};
    for (size_t i = 0; i < std::size(table); i++) {
        EXPECT_EQ(table[i].package_name, want[i][0]) << i;
        EXPECT_EQ(table[i].test_name, want[i][1]) << i;
    }
}

TEST(Ordering, LogBatchIsStableByTime) {
    const runtime::Allocator a = runtime::heap_allocator();
    std::vector<Queued_Log_Message> q = {
        {runtime::Logger_Level::Info, "c", {30}, a}, {runtime::Logger_Level::Info, "a1", {10}, a},
        {runtime::Logger_Level::Info, "b", {20}, a}, {runtime::Logger_Level::Info, "a2", {10}, a},
        {runtime::Logger_Level::Info, "a3", {10}, a},
    };
    EXPECT_FALSE(queued_message_less(q[1], q[3]));
    EXPECT_TRUE(queued_message_less(q[1], q[2]));
    std::stable_sort(q.begin(), q.end(), queued_message_less);
    std::string order;
    for (auto& m : q) order += std::string(m.log_line) + " ";
    EXPECT_EQ(order, "a1 a2 a3 b c ");
}

TEST(SafeDelete, StaticReasonsAreNotFreedCopiesAre) {
    mem::Tracking_Allocator tracker{};
    mem::tracking_allocator_init(tracker, runtime::heap_allocator(), runtime::heap_allocator());
    const runtime::Allocator a = mem::tracking_allocator(tracker);
    const auto copy_unknown = runtime::clone_string(REASON_UNKNOWN, a);
    const auto copy_timed_out = runtime::clone_string(REASON_TIMED_OUT, a);
    ASSERT_EQ(copy_unknown.error, runtime::Allocator_Error::None);
    ASSERT_EQ(copy_timed_out.error, runtime::Allocator_Error::None);

    // The static texts: no free reaches the allocator (the tracker would count
    // a free of memory it does not own as a bad free).
    safe_delete_string(REASON_UNKNOWN, a);
    safe_delete_string(REASON_TIMED_OUT, a);
    EXPECT_EQ(tracker.total_free_count, 0);
    EXPECT_EQ(mem::tracking_allocator_bad_free_count(tracker), 0);

    // Copies with the same texts: recognised by address, not by text, so freed.
    safe_delete_string(copy_unknown.value, a);
    EXPECT_EQ(tracker.total_free_count, 1);
    std::vector<const void*> live;
    mem::for_each_live_allocation(tracker, [&](const mem::Tracking_Allocator_Entry& e) { live.push_back(e.memory); });
    EXPECT_EQ(live, std::vector<const void*>{copy_timed_out.value.data()});
    safe_delete_string(copy_timed_out.value, a);
    EXPECT_EQ(tracker.total_free_count, 2);
    EXPECT_EQ(mem::tracking_allocator_live_count(tracker), 0);
    EXPECT_EQ(mem::tracking_allocator_bad_free_count(tracker), 0);
    mem::tracking_allocator_destroy(tracker);
}

// ---- Events on the main thread ---------------------------------------------------

/// The part of a run that handling events touches, without a pool or threads.
class Events : public ::testing::Test {
protected:
    Test_Entry table[3] = {{"p", "a", nop}, {"p", "b", nop}, {"q", "c", nop}};
    Run_State run{};
    runtime::Byte_Buffer err_text{};

    void SetUp() override {
        const runtime::Allocator a = runtime::heap_allocator();
        run.allocator = a;
        run.tests = {table, 3};
        run.test_count = 3;
        auto report = make_report(run.tests, a);
        ASSERT_EQ(report.error, runtime::Allocator_Error::None);
        run.report = report.value;
        run.failure_reasons = runtime::make_slice<std::string_view>(3, a).value;
        run.slot_channels = runtime::make_slice<Slot_Channel>(2, a).value;
        run.log_queue.allocator = a;
        run.pending_timeouts.allocator = a;
        runtime::byte_buffer_init(run.output_buffer, 0, a);
        runtime::byte_buffer_init(err_text, 0, a);
        run.output = runtime::byte_buffer_writer(run.output_buffer);
        run.err = runtime::byte_buffer_writer(err_text);
        for (Package_Row& row : run.report.rows) row.line_valid = true;
    }
    void TearDown() override {
        const runtime::Allocator a = run.allocator;
        for (const Queued_Log_Message& m : run.log_queue) runtime::delete_string(m.log_line, m.line_allocator);
        runtime::destroy(run.log_queue);
        for (std::string_view r : run.failure_reasons) {
            if (r.data() != nullptr) safe_delete_string(r, a);
        }
        runtime::delete_slice(run.failure_reasons, a);
        runtime::delete_slice(run.slot_channels, a);
        runtime::destroy(run.pending_timeouts);
        destroy_report(&run.report);
        runtime::byte_buffer_destroy(run.output_buffer);
        runtime::byte_buffer_destroy(err_text);
    }

    void send(int64_t slot, Channel_Event e) { handle_event(run, slot, e); }
    void state(int64_t slot, Test_State s) { send(slot, make_event(Event_State_Change{s})); }
    /// A log event as the test logger makes it: both strings owned by the run's allocator.
    void log(int64_t slot, runtime::Logger_Level level, std::string_view text, int64_t at = 0) {
        auto copy = runtime::clone_string(text, run.allocator);
        auto line = runtime::clone_string("line: " + std::string(text), run.allocator);
        send(slot, make_event(Event_Log_Message{level, copy.value, runtime::Time{at}, line.value}));
    }
    std::string reason(int64_t i) const { return std::string(run.failure_reasons[i]); }
};

TEST_F(Events, CountsReasonsAndRows) {
    send(0, make_event(Event_New_Test{0}));
    state(0, Test_State::Running);
    send(1, make_event(Event_New_Test{2}));
    state(1, Test_State::Running);
    EXPECT_EQ(run.report.states_by_index[0], Test_State::Running);
    EXPECT_EQ(run.report.states_by_index[2], Test_State::Running);
    EXPECT_FALSE(run.report.rows[0].line_valid);
    EXPECT_EQ(run.report.rows[1].latest_test_name, "c");
    EXPECT_EQ(run.report.rows[1].latest_state, Test_State::Running);

    log(0, runtime::Logger_Level::Error, "first error");
    log(0, runtime::Logger_Level::Warning, "a warning is never a reason");
    log(0, runtime::Logger_Level::Fatal, "second error");
    log(0, runtime::Logger_Level::Info, "info");
    state(0, Test_State::Failed);
    EXPECT_EQ(reason(0), "second error");

    state(1, Test_State::Failed);  // no message: unknown reason
    EXPECT_EQ(run.failure_reasons[2].data(), REASON_UNKNOWN.data());

    send(0, make_event(Event_New_Test{1}));
    state(0, Test_State::Running);
    log(0, runtime::Logger_Level::Warning, "only a warning");
    state(0, Test_State::Successful);
    EXPECT_EQ(run.failure_reasons[1].data(), nullptr);

    EXPECT_EQ(run.finished_count, 3);
    EXPECT_EQ(run.failed_count, 2);
    EXPECT_EQ(run.passed_count, 1);
    EXPECT_EQ(run.log_queue.len, 5);
    EXPECT_EQ(run.report.rows[0].latest_test_name, "b");
    EXPECT_EQ(run.report.rows[0].latest_state, Test_State::Successful);
}

TEST_F(Events, FailTimeoutRequestsArePendingForTheirSlot) {
    send(1, make_event(Event_New_Test{2}));
    const runtime::Source_Code_Location here = VESK_CALLER_LOCATION;
    send(1, make_event(Event_Set_Fail_Timeout{runtime::Time{123}, here}));
    ASSERT_EQ(run.pending_timeouts.len, 1);
    EXPECT_EQ(run.pending_timeouts[0].failing_test_index, 2);
    EXPECT_EQ(run.pending_timeouts[0].fail_at, runtime::Time{123});
    EXPECT_EQ(run.pending_timeouts[0].request_location.line, here.line);
    EXPECT_EQ(run.pending_timeouts[0].slot_index, 1);
}

// A time-out can stop a task whose final state change is already in its
// channel; that change must not count the test a second time.
TEST_F(Events, ATimedOutTestIsCountedOnce) {
    send(0, make_event(Event_New_Test{1}));
    state(0, Test_State::Running);
    log(0, runtime::Logger_Level::Error, "before the time-out");
    const runtime::Source_Code_Location asked{"/src/t/runner_fixture.cpp", 77, 3, "sleeper"};
    mark_timed_out(run, Fail_Timeout{1, runtime::Time{0}, asked, 0}, runtime::now());

    EXPECT_EQ(run.report.states_by_index[1], Test_State::Failed);
    EXPECT_FALSE(run.report.rows[0].line_valid);
    EXPECT_EQ(run.report.rows[0].latest_state, Test_State::Running);  // a time-out leaves these
    EXPECT_EQ(run.failure_reasons[1].data(), REASON_TIMED_OUT.data());
    ASSERT_EQ(run.log_queue.len, 2);
    const std::string line(run.log_queue[1].log_line);
    EXPECT_NE(line.find("\x1b[31m[ERROR] --- \x1b[0m["), std::string::npos) << line;
    EXPECT_NE(line.find("] [runner_fixture.cpp:77:sleeper()] Test timed out."), std::string::npos) << line;

    // What the stopped task had already sent.
    log(0, runtime::Logger_Level::Error, "after the time-out");
    state(0, Test_State::Successful);
    state(0, Test_State::Failed);

    EXPECT_EQ(run.finished_count, 1);
    EXPECT_EQ(run.failed_count, 1);
    EXPECT_EQ(run.passed_count, 0);
    EXPECT_EQ(run.report.states_by_index[1], Test_State::Failed);
    EXPECT_EQ(run.log_queue.len, 3);  // the late line is still shown
    // The last error that reached the main thread is the reason, even one that
    // arrives after the time-out.
    EXPECT_EQ(reason(1), "after the time-out");
}

TEST_F(Events, QueuedLinesAreWrittenInTimeOrderAndFreed) {
    send(0, make_event(Event_New_Test{0}));
    log(0, runtime::Logger_Level::Info, "late", 30);
    log(0, runtime::Logger_Level::Info, "early", 10);
    log(0, runtime::Logger_Level::Info, "same time, queued first", 20);
    log(0, runtime::Logger_Level::Info, "same time, queued second", 20);
    write_log_queue(run);
    EXPECT_EQ(std::string(runtime::byte_buffer_string(err_text)),
              "line: early\nline: same time, queued first\nline: same time, queued second\nline: late\n");
    EXPECT_EQ(run.log_queue.len, 0);
    EXPECT_EQ(run.output_buffer.bytes.len, 0);
}

TEST_F(Events, ABatchWritesTheLinesStampedBeforeItsCutOffAndThenTheRest) {
    send(0, make_event(Event_New_Test{0}));
    log(0, runtime::Logger_Level::Info, "after the cut-off", 40);
    log(0, runtime::Logger_Level::Info, "before the cut-off", 10);
    EXPECT_FALSE(log_lines_due(run, runtime::Time{10}));  // stamped at the cut-off: not before it
    EXPECT_TRUE(log_lines_due(run, runtime::Time{20}));
    write_log_queue(run, runtime::Time{20});
    EXPECT_EQ(std::string(runtime::byte_buffer_string(err_text)), "line: before the cut-off\n");
    ASSERT_EQ(run.log_queue.len, 1);

    // A line held back once goes out with the next batch, whatever its stamp
    // (a clock set back must not hold it any longer), in time order with the others.
    runtime::byte_buffer_reset(err_text);
    log(0, runtime::Logger_Level::Info, "earlier, just arrived", 5);
    log(0, runtime::Logger_Level::Info, "later than this cut-off too", 50);
    EXPECT_TRUE(log_lines_due(run, runtime::Time{20}));
    write_log_queue(run, runtime::Time{20});
    EXPECT_EQ(std::string(runtime::byte_buffer_string(err_text)), "line: earlier, just arrived\nline: after the cut-off\n");
    ASSERT_EQ(run.log_queue.len, 1);
    EXPECT_EQ(run.log_queue[0].log_line, "line: later than this cut-off too");
}

// ---- Other code's lines for standard error ------------------------------------------

TEST(StderrQueue, LinesAreQueuedWithoutTheirLineFeedAndMovedToTheLogQueue) {
    const runtime::Allocator a = runtime::heap_allocator();
    Stderr_Line_Queue q{};
    ASSERT_EQ(stderr_queue_init(q, a), runtime::Allocator_Error::None);
    const runtime::Time before = runtime::now();
    stderr_queue_proc(&q, "file.vesk(4:7): expected an operand\n");
    stderr_queue_proc(&q, "second line\n");
    EXPECT_EQ(q.pending.load(), 2);

    runtime::Dynamic_Array<Queued_Log_Message> log_queue{};
    log_queue.allocator = a;
    take_stderr_lines(q, log_queue);
    EXPECT_EQ(q.pending.load(), 0);
    EXPECT_EQ(q.lines.len, 0);
    ASSERT_EQ(log_queue.len, 2);
    EXPECT_EQ(log_queue[0].log_line, "file.vesk(4:7): expected an operand");
    EXPECT_EQ(log_queue[1].log_line, "second line");
    EXPECT_GE(log_queue[0].logged_at, before);
    EXPECT_LE(log_queue[0].logged_at, log_queue[1].logged_at);
    take_stderr_lines(q, log_queue);  // nothing more
    EXPECT_EQ(log_queue.len, 2);

    for (const Queued_Log_Message& m : log_queue) runtime::delete_string(m.log_line, m.line_allocator);
    runtime::destroy(log_queue);
    stderr_queue_destroy(q);
}

}  // namespace
}  // namespace testing
