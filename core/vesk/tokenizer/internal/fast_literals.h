#pragma once
// The literal and comment scanners of the fast path: the same rules as the
// general path's scanners, on byte offsets. They give up (`ok` false, or -1)
// on anything those would report; the general path then scans the token from
// its start.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/vesk/tokenizer/internal/char_classes.h"
#include "core/vesk/tokenizer/internal/escapes.h"
#include "core/vesk/tokenizer/internal/numbers.h"
#include "core/vesk/tokenizer/internal/runs.h"
#include "core/vesk/tokenizer/internal/utf8.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_tokenizer {

/// A literal found by the fast path: where it ends and its kind; `ok` false
/// when the general path must scan it.
struct Fast_Literal {
    int64_t end = 0;  ///< offset after the literal
    Token_Kind kind = Token_Kind::Integer;
    bool ok = false;
};

// Builds `SIMPLE_ESCAPES` from the escape forms.
constexpr std::array<bool, 256> make_simple_escapes() {
    std::array<bool, 256> t{};
    for (int32_t c = 0; c < 256; c++) t[static_cast<size_t>(c)] = escape_form(c).kind == Escape_Kind::Simple;
    return t;
}
/// Characters of the one-character escape sequences.
inline constexpr std::array<bool, 256> SIMPLE_ESCAPES = make_simple_escapes();

// Bytes that stand for themselves inside an interpreted string or a rune
// (quotes aside): plain ASCII other than NUL, a line end and a backslash.
constexpr std::array<bool, 256> make_plain_literal_bytes() {
    std::array<bool, 256> t{};
    for (int c = 1; c < 0x80; c++) t[static_cast<size_t>(c)] = c != '\n' && c != '\\';
    return t;
}
/// Bytes that stand for themselves inside a string or a rune (quotes aside).
inline constexpr std::array<bool, 256> PLAIN_LITERAL_BYTES = make_plain_literal_bytes();

/// Width of the well-formed character whose first byte, at `p`, is not ASCII;
/// 0 when decoding it would report something (ill-formed UTF-8, or a byte
/// order mark, which is no error only at the very start of the text).
[[gnu::always_inline]] inline int64_t quiet_char_width(const uint8_t* src, int64_t len, int64_t p) {
    const Decoded d = decode_utf8(src + p, len - p);
    return d.rune == 0xFEFF ? 0 : d.width;
}

/// Offset after a valid escape sequence whose backslash is just before `p`;
/// -1 for one that would be reported.
[[gnu::always_inline]] inline int64_t fast_escape(const uint8_t* src, int64_t len, int64_t p) {
    if (p >= len) return -1;
    const uint8_t e = src[p];
    if (SIMPLE_ESCAPES[e]) return p + 1;
    const Escape_Form form = escape_form(e);
    if (form.kind != Escape_Kind::Numeric) return -1;
    p += form.prefixed;
    uint32_t value = 0;
    for (int32_t digits = form.digits; digits > 0; digits--, p++) {
        const auto d = p < len ? static_cast<uint32_t>(digit_val(src[p])) : 16u;
        if (d >= form.base) return -1;
        value = value * form.base + d;
    }
    if (!is_valid_escape_value(value, form.max)) return -1;
    return p;
}

/// An interpreted string whose opening quote is at `start`.
[[gnu::always_inline]] inline Fast_Literal fast_string(const uint8_t* src, int64_t len, int64_t start) {
    int64_t p = start + 1;
    for (;;) {
        while (p < len && PLAIN_LITERAL_BYTES[src[p]] && src[p] != '"') p++;
        if (p >= len) return {};
        const uint8_t b = src[p];
        if (b == '"') return {p + 1, Token_Kind::String, true};
        if (b == '\\') {
            p = fast_escape(src, len, p + 1);
        } else if (b >= 0x80) {
            const int64_t width = quiet_char_width(src, len, p);
            p = width == 0 ? -1 : p + width;
        } else {
            return {};  // NUL or a line end
        }
        if (p < 0) return {};
    }
}

/// A rune literal of one character or one escape sequence, whose opening
/// quote is at `start`.
[[gnu::always_inline]] inline Fast_Literal fast_rune(const uint8_t* src, int64_t len, int64_t start) {
    int64_t p = start + 1;
    if (p >= len) return {};
    const uint8_t b = src[p];
    if (b == '\\') {
        p = fast_escape(src, len, p + 1);
        if (p < 0) return {};
    } else if (b >= 0x80) {
        const int64_t width = quiet_char_width(src, len, p);
        if (width == 0) return {};
        p += width;
    } else if (PLAIN_LITERAL_BYTES[b] && b != '\'') {
        p += 1;
    } else {
        return {};
    }
    if (p < len && src[p] == '\'') return {p + 1, Token_Kind::Rune, true};
    return {};
}

/// Offset of the line end (or the end of the text) that ends a line comment
/// whose text starts at `p`; -1 when the comment holds a byte that would be
/// reported.
[[gnu::always_inline]] inline int64_t fast_line_comment_end(const uint8_t* src, int64_t len, int64_t p) {
    for (;;) {
        p = end_of_comment_text<Line_Text>(src, p, len);
        if (p >= len || src[p] == '\n') return p;
        const int64_t width = src[p] == 0 ? 0 : quiet_char_width(src, len, p);
        if (width == 0) return -1;
        p += width;
    }
}

/// A block comment whose "/*" is at `start`: where it ends, and the line
/// bookkeeping after its last line end.
struct Fast_Block_Comment {
    int64_t end = 0;
    int64_t line_ends = 0;       ///< line ends inside
    int64_t last_line_start = 0;  ///< after the last of them
    bool ok = false;
};

/// The block comment whose "/*" is at `start`; not `ok` when it is not
/// terminated or holds a byte that would be reported.
[[gnu::always_inline]] inline Fast_Block_Comment fast_block_comment(const uint8_t* src, int64_t len, int64_t start) {
    // The same steps as the comment scanner: the '*' of an opening pair is
    // not consumed with it, so it can also close a level.
    Fast_Block_Comment r;
    int64_t p = start + 2;
    int64_t depth = 1;
    while (depth > 0) {
        p = end_of_comment_text<Block_Text>(src, p, len);
        if (p >= len) return {};  // not terminated
        const uint8_t b = src[p++];
        if (b == '\n') {
            r.line_ends += 1;
            r.last_line_start = p;
        } else if (b == '/') {
            if (p < len && src[p] == '*') depth += 1;
        } else if (b == '*') {
            if (p < len && src[p] == '/') {
                depth -= 1;
                p += 1;
            }
        } else {
            const int64_t width = b == 0 ? 0 : quiet_char_width(src, len, p - 1);
            if (width == 0) return {};
            p += width - 1;
        }
    }
    r.end = p;
    r.ok = true;
    return r;
}

// Value of each byte as a digit of a mantissa: '_' counts as 0 (it is taken in
// every base), a byte that is no hexadecimal digit as 16.
constexpr std::array<uint8_t, 256> make_mantissa_values() {
    std::array<uint8_t, 256> t{};
    for (size_t b = 0; b < 256; b++) t[b] = static_cast<uint8_t>(digit_val(static_cast<int32_t>(b)));
    t['_'] = 0;
    return t;
}
/// Values of bytes as digits of a mantissa.
inline constexpr std::array<uint8_t, 256> MANTISSA_VALUES = make_mantissa_values();

// Bytes after a run of decimal digits that may continue a number: a point and
// the letters (exponents, suffixes, base prefixes).
constexpr std::array<bool, 256> make_number_continuations() {
    std::array<bool, 256> t{};
    for (int c = 'a'; c <= 'z'; c++) t[static_cast<size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; c++) t[static_cast<size_t>(c)] = true;
    t['.'] = true;
    return t;
}
/// Bytes that may continue a number after its decimal digits.
inline constexpr std::array<bool, 256> NUMBER_CONTINUATIONS = make_number_continuations();

/// A numeric literal from `p`: its first digit, or with `seen_decimal_point`
/// the digit after a leading '.'.
[[gnu::always_inline]] inline Fast_Literal fast_number(const uint8_t* src, int64_t len, int64_t p, bool seen_decimal_point) {
    auto at = [src, len](int64_t i) __attribute__((always_inline)) -> uint8_t { return i < len ? src[i] : 0; };
    auto mantissa = [&](uint32_t base) __attribute__((always_inline)) {
        while (MANTISSA_VALUES[at(p)] < base) p++;
    };
    Token_Kind kind = Token_Kind::Integer;
    auto exponent = [&]() __attribute__((always_inline)) {
        if (at(p) == 'e' || at(p) == 'E') {
            kind = Token_Kind::Float;
            p++;
            if (at(p) == '-' || at(p) == '+') p++;
            if (!is_digit(at(p))) return false;  // "illegal floating-point exponent"
            mantissa(10);
        }
        if (at(p) == 'i' || at(p) == 'j' || at(p) == 'k') {
            kind = Token_Kind::Imag;
            p++;
        }
        return true;
    };

    if (seen_decimal_point) {
        kind = Token_Kind::Float;
        mantissa(10);
        if (!exponent()) return {};
    } else if (at(p) == '0') {
        p++;
        const auto base = static_cast<uint32_t>(prefix_base(at(p)));
        if (base != 0) {
            const bool hex_float = at(p) == 'h';
            const int64_t digits_start = ++p;
            mantissa(base);
            if (p == digits_start) return {};  // an empty prefixed literal
            if (hex_float) {
                int64_t digits = 0;
                for (int64_t i = digits_start; i < p; i++) digits += src[i] != '_';
                if (!is_hex_float_size(digits)) return {};
            }
        }
    }
    // Decimal digits, a fraction unless a range operator follows, an exponent
    // and an imaginary suffix; this also runs after a prefix.
    mantissa(10);
    if (at(p) == '.' && at(p + 1) == '.') return {p, kind, true};
    if (at(p) == '.') {
        kind = Token_Kind::Float;
        p++;
        mantissa(10);
    }
    if (!exponent()) return {};
    return {p, kind, true};
}

}  // namespace vesk_tokenizer
