#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/runtime/allocator.h"
#include "core/runtime/writer.h"
#include "core/testing/summary.h"

namespace testing {
namespace {

void nop(Test_Context*) {}

// Sorted table: package "pkg" (width 3 + 2 = 5), "zz" ; longest test name 6 ("test_a").
Test_Entry TABLE[] = {
    {"pkg", "test_a", nop},
    {"pkg", "test_b", nop},
    {"zz", "t", nop},
};

struct Case {
    const char* name;
    int64_t tests;  // first `tests` rows of TABLE
    Run_Counts counts;
    runtime::Duration elapsed;
    std::vector<const char*> reasons;  // by test index; nullptr = none
    std::string want;
    std::vector<int64_t> want_indices;
};

std::string compose(const Case& c, std::vector<int64_t>& indices) {
    std::vector<std::string_view> reasons(static_cast<size_t>(c.tests));
    for (size_t i = 0; i < c.reasons.size(); i++) {
        if (c.reasons[i] != nullptr) reasons[i] = c.reasons[i];
    }
    Summary_Input in{};
    in.counts = c.counts;
    in.elapsed = c.elapsed;
    in.sorted_tests = {TABLE, c.tests};
    in.failure_reasons = {reasons.data(), c.tests};
    in.package_column_width = 5;
    in.test_column_width = 6;

    runtime::Byte_Buffer b{};
    runtime::byte_buffer_init(b, 0, runtime::heap_allocator());
    runtime::Dynamic_Array<int64_t> failed{};
    failed.allocator = runtime::heap_allocator();
    compose_summary(runtime::byte_buffer_writer(b), in, failed);
    std::string text(runtime::byte_buffer_string(b));
    indices.assign(failed.begin(), failed.end());
    runtime::destroy(failed);
    runtime::byte_buffer_destroy(b);
    return text;
}

TEST(Summary, EveryCaseByteForByte) {
    const runtime::Duration ms250{250 * runtime::MILLISECOND.nanoseconds};
    const Case cases[] = {
        {"two passed", 2, {2, 2, 2, 0}, {1500 * runtime::MILLISECOND.nanoseconds}, {},
         "Finished 2 tests in 1.5s. All tests were \x1b[32msuccessful.\x1b[0m\n", {}},
        {"one of one passed", 1, {1, 1, 1, 0}, ms250, {},
         "Finished 1 test in 250ms. The test was \x1b[32msuccessful.\x1b[0m\n", {}},
        {"one of one failed", 1, {1, 1, 0, 1}, ms250, {"boom"},
         "Finished 1 test in 250ms. The test \x1b[31mfailed.\x1b[0m\n"
         " - pkg.test_a \tboom\n",
         {0}},
        {"one of two failed", 2, {2, 2, 1, 1}, ms250, {nullptr, "Test timed out."},
         "Finished 2 tests in 250ms. \x1b[31m1\x1b[0m test failed.\n"
         " - pkg.test_b \tTest timed out.\n"
         "\nTo run only the failed test, use:\n\t-define:VESK_TEST_NAMES=pkg.test_b,\n",
         {1}},
        {"two of three failed", 3, {3, 3, 1, 2}, ms250, {"first reason", nullptr, "Test failed for unknown reasons."},
         "Finished 3 tests in 250ms. \x1b[31m2\x1b[0m tests failed.\n"
         " - pkg.test_a \tfirst reason\n"
         " - zz.t       \tTest failed for unknown reasons.\n"
         "\nTo run only the failed tests, use:\n\t-define:VESK_TEST_NAMES=pkg.test_a,zz.t,\n",
         {0, 2}},
        {"all of two failed", 2, {2, 2, 0, 2}, {0}, {"a", "b"},
         "Finished 2 tests in 0s. All tests \x1b[31mfailed.\x1b[0m\n"
         " - pkg.test_a \ta\n"
         " - pkg.test_b \tb\n",
         {0, 1}},
        {"interrupted before any ended", 2, {2, 0, 0, 0}, {3 * runtime::SECOND.nanoseconds}, {},
         "Finished 0 tests in 3s. \x1b[90m2\x1b[0m tests were left undone.", {}},
        {"interrupted, one undone, none failed", 2, {2, 1, 1, 0}, {999}, {},
         "Finished 1 test in 999ns. \x1b[90m1\x1b[0m test was left undone.", {}},
        // A test still running at the interrupt with an error already logged has
        // a reason; it is listed and named in the hint once another test failed.
        {"interrupted with failures", 3, {3, 2, 1, 1}, ms250, {"still running", nullptr, "done and failed"},
         "Finished 2 tests in 250ms. \x1b[90m1\x1b[0m test was left undone. \x1b[31m1\x1b[0m test failed.\n"
         " - pkg.test_a \tstill running\n"
         " - zz.t       \tdone and failed\n"
         "\nTo run only the failed test, use:\n\t-define:VESK_TEST_NAMES=pkg.test_a,zz.t,\n",
         {0, 2}},
    };
    for (const Case& c : cases) {
        std::vector<int64_t> indices;
        EXPECT_EQ(compose(c, indices), c.want) << c.name;
        EXPECT_EQ(indices, c.want_indices) << c.name;
    }
}

// The name column is counted in bytes, like the widths it is made from.
TEST(Summary, NamesArePaddedByBytes) {
    Test_Entry table[] = {{"p\xc3\xa9", "t\xc3\xa9st", nop}, {"p\xc3\xa9", "u", nop}};
    std::string_view reasons[] = {"why", {}};
    Summary_Input in{};
    in.counts = {2, 2, 1, 1};
    in.elapsed = {1000};
    in.sorted_tests = {table, 2};
    in.failure_reasons = {reasons, 2};
    in.package_column_width = 3 + 2;
    in.test_column_width = 5;

    runtime::Byte_Buffer b{};
    runtime::byte_buffer_init(b, 0, runtime::heap_allocator());
    runtime::Dynamic_Array<int64_t> failed{};
    failed.allocator = runtime::heap_allocator();
    compose_summary(runtime::byte_buffer_writer(b), in, failed);
    const std::string text(runtime::byte_buffer_string(b));
    runtime::destroy(failed);
    runtime::byte_buffer_destroy(b);

    // "p\xc3\xa9.t\xc3\xa9st" is 9 bytes: one blank fills the 10-byte column.
    EXPECT_NE(text.find(" - p\xc3\xa9.t\xc3\xa9st \twhy\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace testing
