#pragma once
// What a test left allocated, or freed without owning it, as read from its
// slot's tracking allocator.

#include <string_view>

#include "core/mem/tracking_allocator.h"
#include "core/runtime/writer.h"

namespace testing {

/// Writes the tracker's counters for the test, then one line per live
/// allocation (map order) and per bad free (recorded order), each further line
/// starting with a line feed and eight blanks. No line feed ends the report.
void write_memory_report(runtime::Writer out, mem::Tracking_Allocator& tracker, std::string_view package_name,
                         std::string_view test_name);

}  // namespace testing
