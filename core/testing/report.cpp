#include "core/testing/report.h"

#include <fmt/format.h>

#include "core/logging/headers.h"
#include "core/runtime/context.h"
#include "core/testing/padding.h"

namespace testing {

using runtime::Allocator_Error;

namespace {

/// The colour of a test state, in the bar and for the latest test's name.
std::string_view state_colour(Test_State s) {
    switch (s) {
        case Test_State::Ready: return "\x1b[90m";
        case Test_State::Running: return "\x1b[33m";
        case Test_State::Successful: return "\x1b[32m";
        case Test_State::Failed: return "\x1b[31m";
    }
    return "\x1b[90m";
}

uint64_t hash_name(std::string_view s) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

Allocator_Error row_map_init(Row_Map& map, int64_t rows, runtime::Allocator a) {
    int64_t n = 4;
    while (n < 2 * rows) n *= 2;
    auto made = runtime::make_slice<Row_Map_Slot>(n, a);
    map.slots = made.value;
    return made.error;
}

void row_map_insert(Row_Map& map, Package_Row* row) {
    const uint64_t mask = static_cast<uint64_t>(map.slots.len - 1);
    for (uint64_t i = hash_name(row->package_name) & mask;; i = (i + 1) & mask) {
        Row_Map_Slot& s = map.slots[static_cast<int64_t>(i)];
        if (s.row == nullptr || s.package_name == row->package_name) {
            s = {row->package_name, row};
            return;
        }
    }
}

Allocator_Error append_row(Run_Report& r, int64_t begin, int64_t end) {
    Package_Row row{};
    row.package_name = r.sorted_tests[begin].package_name;
    row.entries = {r.sorted_tests.data + begin, end - begin};
    row.entry_states = {r.states_by_index.data + begin, end - begin};
    return runtime::append(r.rows, row);
}

}  // namespace

runtime::With_Error<Run_Report> make_report(runtime::Slice<Test_Entry> sorted_tests, runtime::Allocator allocator) {
    runtime::ensure(sorted_tests.len > 0, "make_report called with no tests");
    Run_Report r{};
    r.allocator = allocator;
    r.rows.allocator = allocator;
    r.sorted_tests = sorted_tests;

    auto states = runtime::make_slice<Test_State>(sorted_tests.len, allocator);
    if (states.error != Allocator_Error::None) return {r, states.error};
    r.states_by_index = states.value;

    int64_t longest_package = 0;
    int64_t longest_test = 0;
    int64_t run_start = 0;
    std::string_view current = sorted_tests[0].package_name;
    for (int64_t i = 0; i < sorted_tests.len; i++) {
        const Test_Entry& e = sorted_tests[i];
        if (e.package_name != current) {
            if (Allocator_Error err = append_row(r, run_start, i); err != Allocator_Error::None) return {r, err};
            if (static_cast<int64_t>(current.size()) > longest_package) longest_package = static_cast<int64_t>(current.size());
            current = e.package_name;
            run_start = i;
        }
        if (static_cast<int64_t>(e.test_name.size()) > longest_test) longest_test = static_cast<int64_t>(e.test_name.size());
    }
    if (Allocator_Error err = append_row(r, run_start, sorted_tests.len); err != Allocator_Error::None) return {r, err};
    if (static_cast<int64_t>(current.size()) > longest_package) longest_package = static_cast<int64_t>(current.size());

    r.bar_width = REPORT_BAR_WIDTH < 100 ? REPORT_BAR_WIDTH : 100;
    r.package_column_width = longest_package + 2;
    r.test_column_width = longest_test;

    if (Allocator_Error err = runtime::shrink(r.rows); err != Allocator_Error::None) return {r, err};
    if (Allocator_Error err = row_map_init(r.row_by_package, r.rows.len, allocator); err != Allocator_Error::None)
        return {r, err};

    for (Package_Row& row : r.rows) {
        const std::string prefix = fmt::format("{}[", Left_Justified{row.package_name, r.package_column_width});
        auto owned = runtime::clone_string(prefix, allocator);
        runtime::ensure(owned.error == Allocator_Error::None && !owned.value.empty(),
                        "Error allocating package header string.");
        row.row_prefix = owned.value;
        row_map_insert(r.row_by_package, &row);
    }
    return {r, Allocator_Error::None};
}

void destroy_report(Run_Report* report) {
    for (Package_Row& row : report->rows) {
        if (row.row_prefix.data() != nullptr) runtime::delete_string(row.row_prefix, report->allocator);
    }
    runtime::destroy(report->rows);
    runtime::delete_slice(report->row_by_package.slots, report->allocator);
    runtime::delete_slice(report->states_by_index, report->allocator);
    report->row_by_package = {};
    report->states_by_index = {};
}

Package_Row* find_row(const Run_Report& report, std::string_view package_name) {
    const Row_Map& map = report.row_by_package;
    if (map.slots.len == 0) return nullptr;
    const uint64_t mask = static_cast<uint64_t>(map.slots.len - 1);
    for (uint64_t i = hash_name(package_name) & mask;; i = (i + 1) & mask) {
        const Row_Map_Slot& s = map.slots[static_cast<int64_t>(i)];
        if (s.row == nullptr) return nullptr;
        if (s.package_name == package_name) return s.row;
    }
}

void redraw_report(runtime::Writer out, Run_Report& report) {
    for (Package_Row& row : report.rows) redraw_package(out, report, &row);
}

void draw_frame(runtime::Writer out, Run_Report& report, std::string_view thread_status, int64_t finished,
                int64_t total) {
    runtime::write_string(out, WRAP_OFF);
    redraw_report(out, report);
    draw_status_bar(out, thread_status, finished, total);
    runtime::write_string(out, WRAP_ON);
}

void redraw_package(runtime::Writer out, Run_Report& report, Package_Row* row) {
    if (row->line_valid) {
        runtime::write_string(out, row->cached_line);
        return;
    }

    const int64_t count = row->entry_states.len;
    int64_t done = 0;
    int64_t failures = 0;
    int64_t last_running = 0;
    for (int64_t i = 0; i < count; i++) {
        const Test_State s = row->entry_states[i];
        if (has_ended(s)) done += 1;
        if (s == Test_State::Failed) failures += 1;
        if (s == Test_State::Running) last_running = i;
    }

    // The window slides so that the last running test sits in its last cell.
    int64_t start = last_running - report.bar_width + 1;
    if (start < 0) start = 0;
    int64_t end = start + report.bar_width;
    if (end > count) end = count;

    logging::Fixed_Builder b = logging::make_fixed_builder(row->line_storage, ROW_LINE_STORAGE);
    logging::fixed_builder_write(b, row->row_prefix);
    for (int64_t i = start; i < end; i++) {
        const Test_State s = row->entry_states[i];
        if (i == start || s != row->entry_states[i - 1]) logging::fixed_builder_write(b, state_colour(s));
        logging::fixed_builder_write(b, "|");
    }
    for (int64_t i = end - start; i < report.bar_width; i++) logging::fixed_builder_write(b, " ");
    logging::fixed_builder_write(b, "\x1b[0m] ");

    if (done == count) {
        if (failures > 0) {
            logging::fixed_builder_writef(b, "     {:>4} :: {} (\x1b[31m{}\x1b[0m failed)\n", count, "[package done]",
                                          failures);
        } else {
            logging::fixed_builder_writef(b, "     {:>4} :: {}\n", count, "[package done]");
        }
    } else {
        if (row->latest_test_name.empty() && count > 0) row->latest_test_name = row->entries[0].test_name;
        logging::fixed_builder_writef(b, "{:>4}/{:>4} :: {}{}\x1b[0m\n", done, count, state_colour(row->latest_state),
                                      row->latest_test_name);
    }

    row->cached_line = logging::fixed_builder_string(b);
    row->line_valid = true;
    runtime::write_string(out, row->cached_line);
}

bool needs_to_redraw(const Run_Report& report) {
    for (const Package_Row& row : report.rows) {
        if (!row.line_valid) return true;
    }
    return false;
}

void draw_status_bar(runtime::Writer out, std::string_view thread_status, int64_t finished, int64_t total) {
    if (finished == total) {
        runtime::write_string(out, "\n");
        return;
    }
    runtime::write_fmt(out, "{} {:>4}/{:>4} :: total\n", thread_status, finished, total);
}

}  // namespace testing
