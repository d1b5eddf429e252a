#pragma once
// The general path: every token, one character at a time through
// `advance_rune`, with every lexical error reported. `scan` takes the common
// tokens of plain ASCII text itself and hands everything else here.

#include <string_view>

#include "core/vesk/tokenizer/scanner.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_tokenizer {

/// The same token as `scan`, taking every kind of token through the general
/// path; tests and the fuzzer compare the two.
Token scan_general(Scan_State& s);

/// Skips blanks, tabs, carriage returns, and newlines while no semicolon is
/// pending (the step `scan_general` starts with; for tests).
void skip_whitespace(Scan_State& s);

/// The run of letters and digits from the current letter (the identifier step
/// of `scan_general`; for tests).
std::string_view scan_identifier(Scan_State& s);

/// A comment; entered with its first character consumed and the second current.
std::string_view scan_comment(Scan_State& s);

}  // namespace vesk_tokenizer
