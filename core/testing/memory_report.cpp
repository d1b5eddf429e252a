#include "core/testing/memory_report.h"

#include "core/logging/headers.h"
#include "core/runtime/format.h"

namespace testing {

using runtime::Address;
using runtime::Byte_Count;

void write_memory_report(runtime::Writer out, mem::Tracking_Allocator& tracker, std::string_view package_name,
                         std::string_view test_name) {
    // The counters are read under the lock taken by the walks below only; the
    // test has ended, so nothing changes them while the report is written.
    runtime::write_fmt(out, "<{:>10}/{:>10}> <{:>10}> ({:>5}/{:>5}) :: {}.{}",
                       Byte_Count{tracker.current_memory_allocated}, Byte_Count{tracker.total_memory_allocated},
                       Byte_Count{tracker.peak_memory_allocated}, tracker.total_free_count,
                       tracker.total_allocation_count, package_name, test_name);
    mem::for_each_live_allocation(tracker, [&](const mem::Tracking_Allocator_Entry& e) {
        runtime::write_fmt(out, "\n        +++ leak {:>10} @ {} [{}:{}:{}()]", Byte_Count{e.size}, Address{e.memory},
                           logging::base_name(e.location.file_path), e.location.line, e.location.procedure);
    });
    mem::for_each_bad_free(tracker, [&](const mem::Tracking_Allocator_Bad_Free_Entry& e) {
        runtime::write_fmt(out, "\n        +++ bad free        @ {} [{}:{}:{}()]", Address{e.memory},
                           logging::base_name(e.location.file_path), e.location.line, e.location.procedure);
    });
}

}  // namespace testing
