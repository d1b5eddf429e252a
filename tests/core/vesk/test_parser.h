#pragma once
// The parser's test suite: two tests of the package `test_core_vesk_parser`.

#include "core/testing/test_context.h"

namespace test_core_vesk_parser {

/// Loads and parses the demo package directory; expects the load to succeed
/// and every file of the package to be free of syntax errors.
void test_parse_demo(testing::Test_Context* t);

/// Parses an in-memory file of `bit_field` declarations with comments and
/// expects the parse to succeed.
void test_parse_bitfield(testing::Test_Context* t);

}  // namespace test_core_vesk_parser
