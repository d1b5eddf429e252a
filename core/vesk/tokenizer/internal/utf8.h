#pragma once
// UTF-8 decoding: the well-formed sequences only (no over-long forms, no
// surrogates, nothing above U+10FFFF).

#include <cstdint>

namespace vesk_tokenizer {

/// A decoded character and the bytes it took.
struct Decoded {
    int32_t rune;
    int64_t width;  ///< 0: ill-formed (the rune is then U+FFFD)
};

/// Decodes the well-formed UTF-8 sequence that starts with `p[0]` (>= 0x80),
/// reading no more than `n` bytes.
Decoded decode_utf8(const uint8_t* p, int64_t n);

}  // namespace vesk_tokenizer
