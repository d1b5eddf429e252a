#pragma once
// The literal scanners of the general path: strings, raw strings, runes,
// escape sequences and numbers, one character at a time, reporting what is
// wrong. They only delimit and check a literal; the token text is the literal
// exactly as written, and nothing is unescaped or evaluated.

#include <string_view>

#include "core/vesk/tokenizer/scanner.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_tokenizer {

/// An interpreted string; entered with the opening '"' consumed.
std::string_view scan_string(Scan_State& s);

/// A raw string; entered with the opening '`' consumed.
std::string_view scan_raw_string(Scan_State& s);

/// A rune literal; entered with the opening '\'' consumed.
std::string_view scan_rune(Scan_State& s);

/// Checks and consumes one escape sequence (the backslash already consumed);
/// true when it is valid.
bool scan_escape(Scan_State& s);

/// Kind and text of a numeric literal.
struct Number_Result {
    Token_Kind kind = Token_Kind::Integer;
    std::string_view text;
};

/// A numeric literal from the current digit, or, with `seen_decimal_point`,
/// from the digit after an already consumed leading '.'.
Number_Result scan_number(Scan_State& s, bool seen_decimal_point);

}  // namespace vesk_tokenizer
