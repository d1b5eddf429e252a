// The program: runs the parser's test suite through the test runner and exits
// with 0 when every test passed, 1 otherwise.

#include <cstdlib>

#include "core/runtime/args.h"
#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"
#include "core/testing/runner.h"
#include "tests/core/vesk/test_parser.h"

namespace {

/// The suite, in static data; written at every start (the runner sorts it in place).
testing::Test_Entry registered_tests[2];

}  // namespace

int main(int argc, char** argv) {
    runtime::process_args = {argc, argv};

    runtime::Context defaults{};
    defaults.allocator = runtime::heap_allocator();
    defaults.temp_allocator = runtime::temp_allocator();
    defaults.assertion_failure_proc = runtime::default_assertion_failure_proc;
    defaults.logger = runtime::nil_logger();

    registered_tests[0] = {"test_core_vesk_parser", "test_parse_demo", test_core_vesk_parser::test_parse_demo};
    registered_tests[1] = {"test_core_vesk_parser", "test_parse_bitfield", test_core_vesk_parser::test_parse_bitfield};

    bool all_passed = false;
    {
        runtime::Context_Guard guard(defaults);
        all_passed = testing::runner({registered_tests, 2});
    }

    runtime::destroy_thread_temp_arena();
    std::exit(all_passed ? 0 : 1);
}
