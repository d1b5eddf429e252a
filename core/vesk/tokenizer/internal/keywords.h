#pragma once
// Keywords: one table from an identifier's text to its keyword kind, read by
// the fast path sixteen bytes at a time and by the general path from a text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/vesk/tokenizer/token.h"

namespace vesk_tokenizer {

/// The first and last keyword kinds.
inline constexpr int32_t FIRST_KEYWORD = static_cast<int32_t>(Token_Kind::B_Keyword_Begin) + 1;
inline constexpr int32_t LAST_KEYWORD = static_cast<int32_t>(Token_Kind::B_Keyword_End) - 1;
static_assert(LAST_KEYWORD < 128, "keyword kinds are stored in int8_t");

/// The length of the longest keyword; longer identifiers need no lookup.
inline constexpr size_t MAX_KEYWORD_SIZE = [] {
    size_t longest = 0;
    for (int32_t k = FIRST_KEYWORD; k <= LAST_KEYWORD; k++) longest = tokens[k].size() > longest ? tokens[k].size() : longest;
    return longest;
}();
static_assert(MAX_KEYWORD_SIZE < 16, "a keyword and its zero padding fill sixteen bytes");

/// Slots of the keyword table.
inline constexpr size_t KEYWORD_SLOTS = 256;

/// The keyword table: slots found by multiplying the first eight bytes of the
/// text (zero-padded) by a constant, which tells all keywords apart; each slot
/// holds its keyword as sixteen zero-padded bytes, so that one vector compare
/// decides.
struct Block_Keywords {
    alignas(16) std::array<std::array<char, 16>, KEYWORD_SLOTS> text{};  ///< zero in empty slots
    std::array<int8_t, KEYWORD_SLOTS> kind{};  ///< `Ident` in empty slots
    uint64_t multiplier = 0;  ///< of the slot function
};

/// The first eight bytes of a text as a little-endian number, zero-padded.
constexpr uint64_t first_eight_bytes(std::string_view t) {
    uint64_t v = 0;
    for (size_t i = 0; i < t.size() && i < 8; i++) v |= static_cast<uint64_t>(static_cast<uint8_t>(t[i])) << (8 * i);
    return v;
}

/// The slot of a text whose first eight bytes are `first_eight`.
constexpr size_t block_keyword_slot(uint64_t first_eight, uint64_t multiplier) {
    return static_cast<size_t>((first_eight * multiplier) >> 56);
}

/// Builds `BLOCK_KEYWORDS` from the keyword texts of the kind table.
constexpr Block_Keywords make_block_keywords() {
    Block_Keywords t{};
    // The first odd multiplier of a fixed sequence that puts every keyword in
    // a slot of its own.
    uint64_t candidate = 0x9E3779B97F4A7C15u;
    for (;;) {
        std::array<bool, KEYWORD_SLOTS> used{};
        bool distinct = true;
        for (int32_t k = FIRST_KEYWORD; k <= LAST_KEYWORD && distinct; k++) {
            const size_t h = block_keyword_slot(first_eight_bytes(tokens[k]), candidate);
            distinct = !used[h];
            used[h] = true;
        }
        if (distinct) break;
        candidate = candidate * 6364136223846793005u + 1442695040888963407u;
        candidate |= 1;
    }
    t.multiplier = candidate;
    for (size_t h = 0; h < KEYWORD_SLOTS; h++) t.kind[h] = static_cast<int8_t>(Token_Kind::Ident);
    for (int32_t k = FIRST_KEYWORD; k <= LAST_KEYWORD; k++) {
        const size_t h = block_keyword_slot(first_eight_bytes(tokens[k]), candidate);
        t.kind[h] = static_cast<int8_t>(k);
        for (size_t i = 0; i < tokens[k].size(); i++) t.text[h][i] = tokens[k][i];
    }
    return t;
}
/// The keyword table.
inline constexpr Block_Keywords BLOCK_KEYWORDS = make_block_keywords();
static_assert(BLOCK_KEYWORDS.multiplier != 0);

#if defined(__SSE2__)
/// Sixteen 0xFF then sixteen zeros: loaded from `16 - n`, it keeps n bytes.
alignas(16) inline constexpr uint8_t prefix_masks[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

/// The kind of an identifier of `n` bytes, 1 <= n < 16, whose text starts the
/// sixteen bytes `v`, custom keywords aside.
[[gnu::always_inline]] inline Token_Kind keyword_kind_of_block(__m128i v, size_t n) {
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prefix_masks + 16 - n));
    const __m128i word = _mm_and_si128(v, keep);
    const size_t h = block_keyword_slot(static_cast<uint64_t>(_mm_cvtsi128_si64(word)), BLOCK_KEYWORDS.multiplier);
    const __m128i kw = _mm_load_si128(reinterpret_cast<const __m128i*>(BLOCK_KEYWORDS.text[h].data()));
    const auto same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(word, kw)));
    // Identifier bytes are never NUL, so the zero padding also checks the
    // length. The kind is selected with a mask: whether an identifier is a
    // keyword is as good as random, and a branch on it would often be
    // mispredicted.
    const uint32_t is_keyword = 0u - static_cast<uint32_t>(same == 0xFFFFu);
    const auto keyword = static_cast<uint32_t>(BLOCK_KEYWORDS.kind[h]);
    const auto kind = static_cast<Token_Kind>((keyword & is_keyword) | (static_cast<uint32_t>(Token_Kind::Ident) & ~is_keyword));
    return kind;
}
#endif

/// The kind of an identifier's text longer than one byte: a keyword, a custom
/// keyword, or `Ident`.
Token_Kind keyword_kind(std::string_view text);

}  // namespace vesk_tokenizer
