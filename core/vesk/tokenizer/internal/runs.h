#pragma once
// Runs of plain ASCII bytes of one class, found sixteen bytes at a time where
// the text allows: identifier bytes, decimal digits and comment text. Both
// paths use them; they read no byte at or past the end of the text.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/vesk/tokenizer/internal/char_classes.h"

namespace vesk_tokenizer {

#if defined(__SSE2__)
/// Bits of the ASCII decimal digits and '_' among sixteen bytes.
[[gnu::always_inline]] inline uint32_t ascii_decimal_bytes(__m128i v) {
    const __m128i digit = _mm_cmpgt_epi8(_mm_set1_epi8(-128 + 10), _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(-128 - '0'))));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(digit, _mm_cmpeq_epi8(v, _mm_set1_epi8('_')))));
}

/// Bits of the ASCII letters, digits and '_' among sixteen bytes.
[[gnu::always_inline]] inline uint32_t ascii_ident_bytes(__m128i v) {
    // Ranges by signed compares after moving each range to the bottom of the
    // signed bytes (bytes from 0x80 on land above every range).
    const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));  // 'A'-'Z' to 'a'-'z'
    const __m128i alpha = _mm_cmpgt_epi8(_mm_set1_epi8(-128 + 26), _mm_add_epi8(folded, _mm_set1_epi8(static_cast<char>(-128 - 'a'))));
    const __m128i digit = _mm_cmpgt_epi8(_mm_set1_epi8(-128 + 10), _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(-128 - '0'))));
    const __m128i under = _mm_cmpeq_epi8(v, _mm_set1_epi8('_'));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(alpha, digit), under)));
}
#endif

/// Offset of the first byte at or after `p` that is not an ASCII letter,
/// digit or '_' (or `len`).
inline int64_t end_of_ascii_ident_run(const uint8_t* src, int64_t p, int64_t len) {
#if defined(__SSE2__)
    while (p + 16 <= len) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + p));
        // The same bits as `ascii_ident_bytes` by pairs of compares, which
        // take fewer instructions in this loop than its additions.
        const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));  // 'A'-'Z' to 'a'-'z'
        // Signed compares: bytes from 0x80 on are negative and match nothing.
        const __m128i alpha = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                            _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                            _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
        const __m128i under = _mm_cmpeq_epi8(v, _mm_set1_epi8('_'));
        const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(alpha, digit), under)));
        if (mask != 0xFFFF) return p + __builtin_ctz(~mask);
        p += 16;
    }
#endif
    while (p < len && (CHAR_CLASSES[src[p]] & Ascii_Ident) != 0) p++;
    return p;
}

/// Offset of the first byte at or after `p` (or `len`) that plain comment
/// text of class `cls` (`Line_Text` or `Block_Text`) cannot hold: a line end,
/// NUL or a non-ASCII byte, and in a block comment also '*' and '/'.
template <uint8_t cls>
inline int64_t end_of_comment_text(const uint8_t* src, int64_t p, int64_t len) {
#if defined(__SSE2__)
    while (p + 16 <= len) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + p));
        __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_setzero_si128()));
        if constexpr (cls == Block_Text) {
            stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('*')), _mm_cmpeq_epi8(v, _mm_set1_epi8('/'))));
        }
        // The sign bit marks bytes from 0x80 on.
        const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(stop, v)));
        if (mask != 0) return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    while (p < len && (CHAR_CLASSES[src[p]] & cls) != 0) p++;
    return p;
}

}  // namespace vesk_tokenizer
