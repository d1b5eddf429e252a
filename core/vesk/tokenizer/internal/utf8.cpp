#include "core/vesk/tokenizer/internal/utf8.h"

namespace vesk_tokenizer {

Decoded decode_utf8(const uint8_t* p, int64_t n) {
    constexpr Decoded bad{0xFFFD, 0};
    const uint8_t b0 = p[0];
    auto in = [](uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; };
    if (b0 < 0xC2) return bad;  // continuation byte or over-long two-byte form
    if (b0 < 0xE0) {
        if (n < 2 || !in(p[1], 0x80, 0xBF)) return bad;
        return {((b0 & 0x1F) << 6) | (p[1] & 0x3F), 2};
    }
    if (b0 < 0xF0) {
        const uint8_t lo = b0 == 0xE0 ? 0xA0 : 0x80;  // no over-long forms
        const uint8_t hi = b0 == 0xED ? 0x9F : 0xBF;  // no surrogates
        if (n < 3 || !in(p[1], lo, hi) || !in(p[2], 0x80, 0xBF)) return bad;
        return {((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F), 3};
    }
    if (b0 < 0xF5) {
        const uint8_t lo = b0 == 0xF0 ? 0x90 : 0x80;  // no over-long forms
        const uint8_t hi = b0 == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
        if (n < 4 || !in(p[1], lo, hi) || !in(p[2], 0x80, 0xBF) || !in(p[3], 0x80, 0xBF)) return bad;
        return {((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F), 4};
    }
    return bad;
}

}  // namespace vesk_tokenizer
