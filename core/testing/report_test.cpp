#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/runtime/allocator.h"
#include "core/runtime/writer.h"
#include "core/testing/report.h"

namespace testing {
namespace {

void nop(Test_Context*) {}

std::string repeat(std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
}

struct Report_Under_Test {
    std::vector<std::string> package_names;  // keep the names the table views alive
    std::vector<std::string> test_names;
    std::vector<Test_Entry> table;
    Run_Report report{};

    // `packages` lists (package name, test count); tests are named t0, t1, ...
    explicit Report_Under_Test(const std::vector<std::pair<std::string, int>>& packages) {
        size_t total = 0;
        for (const auto& [pkg, n] : packages) total += static_cast<size_t>(n);
        package_names.reserve(packages.size());
        test_names.reserve(total);
        for (const auto& [pkg, n] : packages) {
            package_names.push_back(pkg);
            for (int i = 0; i < n; i++) {
                test_names.push_back("t" + std::to_string(i));
                table.push_back({package_names.back(), test_names.back(), nop});
            }
        }
        auto made = make_report({table.data(), static_cast<int64_t>(table.size())}, runtime::heap_allocator());
        EXPECT_EQ(made.error, runtime::Allocator_Error::None);
        report = made.value;
    }
    ~Report_Under_Test() { destroy_report(&report); }

    std::string draw_row(int64_t row) {
        runtime::Byte_Buffer b{};
        runtime::byte_buffer_init(b, 0, runtime::heap_allocator());
        redraw_package(runtime::byte_buffer_writer(b), report, &report.rows[row]);
        std::string s(runtime::byte_buffer_string(b));
        runtime::byte_buffer_destroy(b);
        return s;
    }
};

TEST(Report, ModelOfASortedTable) {
    Report_Under_Test r({{"ab", 2}, {"package_c", 3}, {"d", 1}});
    ASSERT_EQ(r.report.rows.len, 3);
    EXPECT_EQ(r.report.package_column_width, 9 + 2);
    EXPECT_EQ(r.report.test_column_width, 2);
    EXPECT_EQ(r.report.bar_width, 24);
    EXPECT_EQ(r.report.states_by_index.len, 6);
    for (Test_State s : r.report.states_by_index) EXPECT_EQ(s, Test_State::Ready);
    const int64_t sizes[] = {2, 3, 1};
    const int64_t firsts[] = {0, 2, 5};
    for (int64_t i = 0; i < 3; i++) {
        const Package_Row& row = r.report.rows[i];
        EXPECT_EQ(row.entries.len, sizes[i]);
        EXPECT_EQ(row.entries.data, r.table.data() + firsts[i]);
        EXPECT_EQ(row.entry_states.data, r.report.states_by_index.data + firsts[i]);
        EXPECT_FALSE(row.line_valid);
        EXPECT_EQ(row.row_prefix.size(), 12u);
        EXPECT_EQ(find_row(r.report, row.package_name), &row);
    }
    EXPECT_EQ(r.report.rows[0].row_prefix, "ab         [");
    EXPECT_EQ(r.report.rows[1].row_prefix, "package_c  [");
    EXPECT_EQ(find_row(r.report, "nope"), nullptr);
}

// Columns are counted in bytes: a name with multi-byte characters gets as many
// blanks as its byte length leaves, not as its display width would.
TEST(Report, PrefixIsPaddedByBytes) {
    Report_Under_Test r({{"\xc3\xa9", 1}, {"\xe4\xb8\xad\xe6\x96\x87", 1}});  // 2 and 6 bytes
    EXPECT_EQ(r.report.package_column_width, 6 + 2);
    EXPECT_EQ(r.report.rows[0].row_prefix, "\xc3\xa9      [");
    EXPECT_EQ(r.report.rows[1].row_prefix, "\xe4\xb8\xad\xe6\x96\x87  [");
    for (const Package_Row& row : r.report.rows) EXPECT_EQ(row.row_prefix.size(), 8u + 1);
}

TEST(Report, EmptyTableStopsTheProcess) {
    EXPECT_DEATH(make_report({}, runtime::heap_allocator()), "runtime assertion: make_report called with no tests");
}

TEST(Report, RowOfTwoTestsBeforeAnyEvent) {
    Report_Under_Test r({{"pkg_two", 2}});
    EXPECT_EQ(r.report.package_column_width, 9);
    EXPECT_EQ(r.draw_row(0), "pkg_two  [\x1b[90m||" + std::string(22, ' ') + "\x1b[0m]    0/   2 :: \x1b[90mt0\x1b[0m\n");
    EXPECT_TRUE(r.report.rows[0].line_valid);
    EXPECT_EQ(r.report.rows[0].latest_test_name, "t0");
}

TEST(Report, RowsThatChanged) {
    struct Case {
        const char* name;
        int tests;
        std::vector<std::pair<int, Test_State>> states;  // index -> state; others Ready
        Test_State latest_state;
        const char* latest_name;
        std::string want;
    } cases[] = {
        {"running and done",
         2,
         {{0, Test_State::Successful}, {1, Test_State::Running}},
         Test_State::Running,
         "t1",
         "p  [\x1b[32m|\x1b[33m|" + std::string(22, ' ') + "\x1b[0m]    1/   2 :: \x1b[33mt1\x1b[0m\n"},
        // Wider than the bar: the window keeps the last running test (index 26)
        // in its last cell, so it shows tests 3 to 26.
        {"wider than the bar",
         30,
         [] {
             std::vector<std::pair<int, Test_State>> v;
             for (int i = 0; i < 26; i++) v.push_back({i, Test_State::Successful});
             v.push_back({26, Test_State::Running});
             v.push_back({2, Test_State::Failed});
             return v;
         }(),
         Test_State::Running,
         "t26",
         "p  [\x1b[32m" + repeat("|", 23) + "\x1b[33m|\x1b[0m]   26/  30 :: \x1b[33mt26\x1b[0m\n"},
        {"wider than the bar, nothing running",
         30,
         {{29, Test_State::Failed}},
         Test_State::Failed,
         "t29",
         "p  [\x1b[90m" + repeat("|", 24) + "\x1b[0m]    1/  30 :: \x1b[31mt29\x1b[0m\n"},
        {"finished",
         2,
         {{0, Test_State::Successful}, {1, Test_State::Successful}},
         Test_State::Successful,
         "t1",
         "p  [\x1b[32m||" + std::string(22, ' ') + "\x1b[0m]         2 :: [package done]\n"},
        {"finished with failures",
         3,
         {{0, Test_State::Successful}, {1, Test_State::Failed}, {2, Test_State::Failed}},
         Test_State::Failed,
         "t2",
         "p  [\x1b[32m|\x1b[31m||" + std::string(21, ' ') +
             "\x1b[0m]         3 :: [package done] (\x1b[31m2\x1b[0m failed)\n"},
    };
    for (const Case& c : cases) {
        Report_Under_Test r({{"p", c.tests}});
        Package_Row& row = r.report.rows[0];
        for (auto [i, s] : c.states) row.entry_states[i] = s;
        row.latest_state = c.latest_state;
        row.latest_test_name = c.latest_name;
        EXPECT_EQ(r.draw_row(0), c.want) << c.name;
    }
}

TEST(Report, CachedLineIsReusedUntilInvalidated) {
    Report_Under_Test r({{"p", 2}});
    const std::string first = r.draw_row(0);
    r.report.states_by_index[0] = Test_State::Failed;  // not seen while the line is valid
    EXPECT_EQ(r.draw_row(0), first);
    EXPECT_FALSE(needs_to_redraw(r.report));
    r.report.rows[0].line_valid = false;
    EXPECT_TRUE(needs_to_redraw(r.report));
    EXPECT_NE(r.draw_row(0), first);
}

TEST(Report, RowTextIsCutAt1024Bytes) {
    Report_Under_Test r({{std::string(1500, 'x'), 1}});
    const std::string line = r.draw_row(0);
    EXPECT_EQ(line.size(), 1024u);
    EXPECT_EQ(line, std::string(1024, 'x'));
    EXPECT_TRUE(r.report.rows[0].line_valid);
}

TEST(Report, FrameHasWrappingOffAroundTheRowsAndTheStatusLine) {
    Report_Under_Test r({{"a", 1}, {"b", 1}});
    runtime::Byte_Buffer b{};
    runtime::byte_buffer_init(b, 0, runtime::heap_allocator());
    runtime::Writer w = runtime::byte_buffer_writer(b);
    draw_frame(w, r.report, "2 threads", 0, 2);
    draw_frame(w, r.report, "2 threads", 2, 2);
    const std::string row_a = "a  [\x1b[90m|" + std::string(23, ' ') + "\x1b[0m]    0/   1 :: \x1b[90mt0\x1b[0m\n";
    const std::string row_b = "b  [\x1b[90m|" + std::string(23, ' ') + "\x1b[0m]    0/   1 :: \x1b[90mt0\x1b[0m\n";
    // The status line too is cut at the terminal's edge rather than wrapped, so
    // a frame takes rows + 1 screen lines however narrow the terminal is; the
    // last frame's status line is empty.
    EXPECT_EQ(std::string(runtime::byte_buffer_string(b)),
              "\x1b[?7l" + row_a + row_b + "2 threads    0/   2 :: total\n" + "\x1b[?7h" +  //
                  "\x1b[?7l" + row_a + row_b + "\n" + "\x1b[?7h");
    runtime::byte_buffer_destroy(b);
}

}  // namespace
}  // namespace testing
