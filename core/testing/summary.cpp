#include "core/testing/summary.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/runtime/format.h"
#include "core/testing/padding.h"

namespace testing {

void compose_summary(runtime::Writer out, const Summary_Input& in, runtime::Dynamic_Array<int64_t>& failed_indices) {
    const Run_Counts& c = in.counts;
    runtime::write_fmt(out, "Finished {} test{} in {}.", c.finished_count, c.finished_count == 1 ? "" : "s", in.elapsed);

    const int64_t undone = c.test_count - c.finished_count;
    if (undone != 0) {
        runtime::write_fmt(out, " \x1b[90m{}\x1b[0m {} left undone.", undone, undone == 1 ? "test was" : "tests were");
    }

    if (c.passed_count == c.test_count) {
        runtime::write_fmt(out, " {} \x1b[32msuccessful.\x1b[0m\n", c.test_count == 1 ? "The test was" : "All tests were");
        return;
    }
    if (c.failed_count <= 0) return;  // only after an interrupt: no verdict

    if (c.failed_count == c.test_count) {
        runtime::write_fmt(out, " {} \x1b[31mfailed.\x1b[0m\n", c.test_count == 1 ? "The test" : "All tests");
    } else {
        runtime::write_fmt(out, " \x1b[31m{}\x1b[0m test{} failed.\n", c.failed_count, c.failed_count == 1 ? "" : "s");
    }

    for (int64_t i = 0; i < in.failure_reasons.len; i++) {
        if (in.failure_reasons[i].data() == nullptr) continue;
        runtime::Allocator_Error err = runtime::append(failed_indices, i);
        runtime::ensuref(err == runtime::Allocator_Error::None, "Error appending to sorted failed test reasons: {}", err);
    }
    std::sort(failed_indices.begin(), failed_indices.end());

    const int64_t name_width = in.package_column_width + in.test_column_width;
    for (int64_t index : failed_indices) {
        const Test_Entry& e = in.sorted_tests[index];
        fmt::memory_buffer name;
        fmt::format_to(std::back_inserter(name), "{}.{}", e.package_name, e.test_name);
        runtime::write_fmt(out, " - {}\t{}\n", Left_Justified{std::string_view(name.data(), name.size()), name_width},
                           in.failure_reasons[index]);
    }

    if (c.passed_count > 0) {
        runtime::write_fmt(out, "\nTo run only the failed test{}, use:\n\t-define:VESK_TEST_NAMES=",
                           c.failed_count == 1 ? "" : "s");
        for (int64_t index : failed_indices) {
            const Test_Entry& e = in.sorted_tests[index];
            runtime::write_fmt(out, "{}.{},", e.package_name, e.test_name);
        }
        runtime::write_string(out, "\n");
    }
}

}  // namespace testing
