#pragma once
// The closing text of a run: counts and duration, the verdict, the failed
// tests with their reasons and, when some tests passed, how to rerun only the
// failed ones.

#include <cstdint>
#include <string_view>

#include "core/runtime/slice.h"
#include "core/runtime/time.h"
#include "core/runtime/writer.h"
#include "core/testing/test_context.h"

namespace testing {

/// The counters of a run as the summary reads them.
struct Run_Counts {
    int64_t test_count;
    int64_t finished_count;  // tests that ended
    int64_t passed_count;    // ended Successful
    int64_t failed_count;    // ended Failed (time-outs included)
};

/// Failure reasons by test index: a null `data` means the test has none.
using Failure_Reasons = runtime::Slice<std::string_view>;

/// Everything the summary is composed from.
struct Summary_Input {
    Run_Counts counts;
    runtime::Duration elapsed;
    runtime::Slice<Test_Entry> sorted_tests;
    Failure_Reasons failure_reasons;
    int64_t package_column_width;
    int64_t test_column_width;
};

/// Writes the summary (without the line feed the runner adds after it).
/// `failed_indices` receives the indexes of the tests with a reason, ascending,
/// when any test failed; a failed append stops the process.
void compose_summary(runtime::Writer out, const Summary_Input& in, runtime::Dynamic_Array<int64_t>& failed_indices);

}  // namespace testing
