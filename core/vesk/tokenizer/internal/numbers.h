#pragma once
// Numeric literals: the base prefixes after a leading '0' and the sizes of
// hexadecimal floats. Both paths read these rules.

#include <cstdint>

namespace vesk_tokenizer {

/// The base that the letter after a leading '0' selects ('h' starts a
/// hexadecimal float); 0 for a character that is no base prefix.
constexpr int32_t prefix_base(int32_t c) {
    switch (c) {
    case 'b': return 2;
    case 'o': return 8;
    case 'd': return 10;
    case 'z': return 12;
    case 'x': case 'h': return 16;
    default: return 0;
    }
}

/// True for the digit counts of a hexadecimal float: it spells the bits of a
/// 16-, 32- or 64-bit float.
constexpr bool is_hex_float_size(int64_t digits) { return digits == 4 || digits == 8 || digits == 16; }

}  // namespace vesk_tokenizer
