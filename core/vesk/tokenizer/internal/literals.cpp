#include "core/vesk/tokenizer/internal/literals.h"

#include "core/vesk/tokenizer/internal/advance.h"
#include "core/vesk/tokenizer/internal/char_classes.h"
#include "core/vesk/tokenizer/internal/diagnostics.h"

namespace vesk_tokenizer {
namespace {

// The text from `start` to the current character.
std::string_view text_from(const Scan_State& s, int64_t start) { return text_between(s, start, s.rune_offset); }

// ---- Parts of a number (they share the literal's kind) -------------------------

inline bool is_mantissa_char(int32_t c, int32_t base) { return digit_val(c) < base || c == '_'; }

void scan_mantissa(Scan_State& s, int32_t base) {
    if (!is_mantissa_char(s.current_rune, base)) return;
    // Digits and separators are single ASCII bytes: move over the run at once,
    // leaving its last byte current, then advance past it as usual.
    const char* src = s.source.data();
    const auto len = static_cast<int64_t>(s.source.size());
    int64_t p = s.next_offset;
    while (p < len && is_mantissa_char(static_cast<uint8_t>(src[p]), base)) p++;
    s.rune_offset = p - 1;
    s.current_rune = static_cast<uint8_t>(src[p - 1]);
    s.next_offset = p;
    advance_rune(s);
}

// True when the '.' ahead starts a range operator ("..", "..<", "..="), which
// is left to the operator scanner.
bool scan_fraction(Scan_State& s, Token_Kind& kind) {
    if (s.current_rune == '.' && peek_byte(s, 0) == '.') return true;
    if (s.current_rune == '.') {
        kind = Token_Kind::Float;
        advance_rune(s);
        scan_mantissa(s, 10);
    }
    return false;
}

void scan_exponent(Scan_State& s, Token_Kind& kind) {
    if (s.current_rune == 'e' || s.current_rune == 'E') {
        kind = Token_Kind::Float;
        advance_rune(s);
        if (s.current_rune == '-' || s.current_rune == '+') advance_rune(s);
        if (is_digit(s.current_rune)) {
            scan_mantissa(s, 10);
        } else {
            error(s, s.rune_offset, "illegal floating-point exponent");
        }
    }
    if (s.current_rune == 'i' || s.current_rune == 'j' || s.current_rune == 'k') {
        kind = Token_Kind::Imag;
        advance_rune(s);
    }
}

// Digits after a base prefix letter (the current character).
void int_base(Scan_State& s, Token_Kind& kind, int32_t base, fmt::string_view message) {
    const int64_t prefix_offset = s.rune_offset;
    advance_rune(s);
    scan_mantissa(s, base);
    if (s.rune_offset - prefix_offset <= 1) {
        kind = Token_Kind::Invalid;
        error(s, s.rune_offset, message, fmt::format_args());
    }
}

// Digits after "0h"; a hexadecimal float spells the bits of a 16-, 32- or
// 64-bit float.
void scan_hex_float(Scan_State& s, Token_Kind& kind) {
    const int64_t prefix_offset = s.rune_offset;
    advance_rune(s);
    scan_mantissa(s, 16);
    if (s.rune_offset - prefix_offset <= 1) {
        kind = Token_Kind::Invalid;
        error(s, s.rune_offset, "illegal hexadecimal floating-point number");
        return;
    }
    int64_t digits = 0;
    for (char ch : text_from(s, prefix_offset + 1)) digits += ch != '_';
    if (digits != 4 && digits != 8 && digits != 16) {
        error(s, s.rune_offset, "invalid hexadecimal floating-point number, expected 4, 8, or 16 digits, got {}",
              digits);
    }
}

}  // namespace

// ---- Strings and runes -------------------------------------------------------------

std::string_view scan_string(Scan_State& s) {
    const int64_t start = s.rune_offset - 1;
    for (;;) {
        const int32_t c = s.current_rune;
        if (c == '\n' || c < 0) {
            error(s, start, "string literal was not terminated");
            break;
        }
        advance_rune(s);
        if (c == '"') break;
        if (c == '\\') scan_escape(s);
    }
    return text_from(s, start);
}

std::string_view scan_raw_string(Scan_State& s) {
    const int64_t start = s.rune_offset - 1;
    for (;;) {
        const int32_t c = s.current_rune;
        if (c < 0) {
            error(s, start, "raw string literal was not terminated");
            break;
        }
        advance_rune(s);
        if (c == '`') break;
    }
    return text_from(s, start);
}

std::string_view scan_rune(Scan_State& s) {
    const int64_t start = s.rune_offset - 1;
    bool valid = true;
    int64_t count = 0;
    for (;;) {
        const int32_t c = s.current_rune;
        if (c == '\n' || c < 0) {
            if (valid) {
                error(s, start, "rune literal not terminated");
                valid = false;
            }
            break;
        }
        advance_rune(s);
        if (c == '\'') break;
        count += 1;
        if (c == '\\' && !scan_escape(s)) valid = false;
    }
    if (valid && count != 1) error(s, start, "illegal rune literal");
    return text_from(s, start);
}

bool scan_escape(Scan_State& s) {
    const int64_t offset = s.rune_offset;
    int digits = 0;
    uint32_t base = 0;
    uint32_t max = 0;
    switch (s.current_rune) {
    case 'a': case 'b': case 'e': case 'f': case 'n': case 't': case 'v': case 'r':
    case '\\': case '\'': case '"':
        advance_rune(s);
        return true;
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
        digits = 3, base = 8, max = 255;
        break;
    case 'x':
        advance_rune(s);
        digits = 2, base = 16, max = 255;
        break;
    case 'u':
        advance_rune(s);
        digits = 4, base = 16, max = 0x10FFFF;
        break;
    case 'U':
        advance_rune(s);
        digits = 8, base = 16, max = 0x10FFFF;
        break;
    default:
        if (s.current_rune < 0) {
            error(s, offset, "escape sequence was not terminated");
        } else {
            error(s, offset, "unknown escape sequence");
        }
        return false;
    }

    uint32_t value = 0;
    for (; digits > 0; digits--) {
        const auto d = static_cast<uint32_t>(digit_val(s.current_rune));
        if (d >= base) {
            if (s.current_rune < 0) {
                error(s, s.rune_offset, "escape sequence was not terminated");
            } else {
                error(s, s.rune_offset, "illegal character {} in escape sequence", s.current_rune);
            }
            return false;
        }
        value = value * base + d;
        advance_rune(s);
    }
    if (value > max || (value >= 0xD800 && value <= 0xDFFF)) {
        error(s, offset, "escape sequence is an invalid Unicode code point");
        return false;
    }
    return true;
}

// ---- Numbers ---------------------------------------------------------------------

Number_Result scan_number(Scan_State& s, bool seen_decimal_point) {
    int64_t start = s.rune_offset;
    Token_Kind kind = Token_Kind::Integer;

    if (seen_decimal_point) {
        start -= 1;  // the text includes the '.'
        kind = Token_Kind::Float;
        scan_mantissa(s, 10);
        scan_exponent(s, kind);
    } else if (s.current_rune == '0') {
        advance_rune(s);
        switch (s.current_rune) {
        case 'b': int_base(s, kind, 2, "illegal binary integer"); break;
        case 'o': int_base(s, kind, 8, "illegal octal integer"); break;
        case 'd': int_base(s, kind, 10, "illegal decimal integer"); break;
        case 'z': int_base(s, kind, 12, "illegal dozenal integer"); break;
        case 'x': int_base(s, kind, 16, "illegal hexadecimal integer"); break;
        case 'h': scan_hex_float(s, kind); break;
        default: break;  // a leading 0 implies no base
        }
    }

    // Decimal digits, a fraction unless a range operator follows, an exponent
    // and an imaginary suffix; this also runs after a prefix.
    scan_mantissa(s, 10);
    if (!scan_fraction(s, kind)) scan_exponent(s, kind);
    return {kind, text_from(s, start)};
}

}  // namespace vesk_tokenizer
