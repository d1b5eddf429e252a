#pragma once
// The live progress report: one line per package with a coloured bar of its
// tests, and a status line. Lines are built in fixed storage and cached until
// a test of the package changes state. Main thread only.

#include <cstdint>
#include <string_view>

#include "core/runtime/allocator.h"
#include "core/runtime/slice.h"
#include "core/runtime/writer.h"
#include "core/testing/events.h"
#include "core/testing/test_context.h"

namespace testing {

/// Storage of one row's text; a longer text is cut.
constexpr int64_t ROW_LINE_STORAGE = 1024;

/// Most cells a row's bar shows.
constexpr int64_t REPORT_BAR_WIDTH = 24;

/// One line of the report: a package and its tests.
struct Package_Row {
    std::string_view package_name;  // view into the table
    std::string_view row_prefix;    // owned: the name padded to the package column, then "["
    bool line_valid;                // `cached_line` is current
    char line_storage[ROW_LINE_STORAGE];
    std::string_view cached_line;   // view into `line_storage`, line feed included
    Test_State latest_state;        // of the package's last state change
    std::string_view latest_test_name;
    runtime::Slice<Test_Entry> entries;      // the package's rows of the sorted table
    runtime::Slice<Test_State> entry_states;  // the matching part of `states_by_index`
};

/// One slot of `Row_Map`; an empty slot has a null `row`.
struct Row_Map_Slot {
    std::string_view package_name;
    Package_Row* row;
};

/// Hash map from package name to its row (open addressing, a power-of-two size).
struct Row_Map {
    runtime::Slice<Row_Map_Slot> slots;
};

/// The model of the report.
struct Run_Report {
    runtime::Dynamic_Array<Package_Row> rows;  // made once; never moves (the map points into it)
    Row_Map row_by_package;
    int64_t package_column_width;  // longest package name + 2
    int64_t test_column_width;     // longest test name
    int64_t bar_width;
    runtime::Slice<Test_Entry> sorted_tests;   // not owned
    runtime::Slice<Test_State> states_by_index;  // one per test, starts Ready
    runtime::Allocator allocator;  // what `make_report` allocated from
};

/// Builds the model of a sorted, non-empty table (an empty one stops the process).
runtime::With_Error<Run_Report> make_report(runtime::Slice<Test_Entry> sorted_tests, runtime::Allocator allocator);

/// Frees what `make_report` allocated; the table is not touched.
void destroy_report(Run_Report* report);

/// The row of a package, or null when the report has none.
Package_Row* find_row(const Run_Report& report, std::string_view package_name);

/// Turns the terminal's automatic line wrapping off: a longer line is cut at
/// the right edge instead of taking more screen lines.
constexpr std::string_view WRAP_OFF = "\x1b[?7l";
/// Turns automatic line wrapping back on.
constexpr std::string_view WRAP_ON = "\x1b[?7h";

/// Writes one frame: every row and the status line, with automatic line
/// wrapping off around them, so that the frame takes exactly rows + 1 screen
/// lines whatever the terminal's width (the count the next redraw moves up
/// by), and wrapping is on again for whatever is written next.
void draw_frame(runtime::Writer out, Run_Report& report, std::string_view thread_status, int64_t finished,
                int64_t total);

/// Writes every row (part of a frame: see `draw_frame`).
void redraw_report(runtime::Writer out, Run_Report& report);

/// Writes one row's line, rebuilding it first when it is not valid.
void redraw_package(runtime::Writer out, Run_Report& report, Package_Row* row);

/// Whether any row must be rebuilt.
bool needs_to_redraw(const Run_Report& report);

/// Writes the status line: the thread status text and the finished and total
/// counts, or an empty line when every test has finished.
void draw_status_bar(runtime::Writer out, std::string_view thread_status, int64_t finished, int64_t total);

}  // namespace testing
