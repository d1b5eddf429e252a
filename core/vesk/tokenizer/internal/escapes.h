#pragma once
// Escape sequences in strings and runes: which characters may follow the
// backslash, and how many digits of which base come after it. Both paths
// read these rules.

#include <cstdint>

namespace vesk_tokenizer {

/// What the character after a backslash starts.
enum class Escape_Kind : uint8_t {
    Unknown,  ///< no escape sequence
    Simple,   ///< a one-character escape such as "\n"
    Numeric,  ///< a code given in digits, such as "\x41" or "\101"
};

/// The form of an escape sequence, by the character after its backslash.
struct Escape_Form {
    Escape_Kind kind = Escape_Kind::Unknown;
    int32_t digits = 0;     ///< how many digits follow (numeric escapes)
    uint32_t base = 0;      ///< their base
    uint32_t max = 0;       ///< the largest value they may spell
    bool prefixed = false;  ///< the digits follow a letter ('x', 'u', 'U'); octal starts with a digit
};

/// The form of the escape sequence whose character after the backslash is `e`.
constexpr Escape_Form escape_form(int32_t e) {
    switch (e) {
    case 'a': case 'b': case 'e': case 'f': case 'n': case 't': case 'v': case 'r':
    case '\\': case '\'': case '"':
        return {Escape_Kind::Simple};
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
        return {Escape_Kind::Numeric, 3, 8, 255, false};
    case 'x': return {Escape_Kind::Numeric, 2, 16, 255, true};
    case 'u': return {Escape_Kind::Numeric, 4, 16, 0x10FFFF, true};
    case 'U': return {Escape_Kind::Numeric, 8, 16, 0x10FFFF, true};
    default: return {};
    }
}

/// True for a value a numeric escape may spell: at most `max`, and no surrogate.
constexpr bool is_valid_escape_value(uint32_t value, uint32_t max) {
    return value <= max && !(value >= 0xD800 && value <= 0xDFFF);
}

}  // namespace vesk_tokenizer
