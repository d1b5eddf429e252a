#include "core/vesk/tokenizer/internal/literals.h"

#include "core/vesk/tokenizer/internal/advance.h"
#include "core/vesk/tokenizer/internal/char_classes.h"
#include "core/vesk/tokenizer/internal/diagnostics.h"
#include "core/vesk/tokenizer/internal/escapes.h"
#include "core/vesk/tokenizer/internal/numbers.h"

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

// The message for a base prefix that no digit follows.
fmt::string_view empty_prefix_message(int32_t base) {
    switch (base) {
    case 2: return "illegal binary integer";
    case 8: return "illegal octal integer";
    case 10: return "illegal decimal integer";
    case 12: return "illegal dozenal integer";
    default: return "illegal hexadecimal integer";
    }
}

// Digits of `base` after a base prefix letter (the current character).
void int_base(Scan_State& s, Token_Kind& kind, int32_t base) {
    const int64_t prefix_offset = s.rune_offset;
    advance_rune(s);
    scan_mantissa(s, base);
    if (s.rune_offset - prefix_offset <= 1) {
        kind = Token_Kind::Invalid;
        error(s, s.rune_offset, empty_prefix_message(base), fmt::format_args());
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
    if (!is_hex_float_size(digits)) {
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
    const Escape_Form form = escape_form(s.current_rune);
    if (form.kind == Escape_Kind::Simple) {
        advance_rune(s);
        return true;
    }
    if (form.kind == Escape_Kind::Unknown) {
        if (s.current_rune < 0) {
            error(s, offset, "escape sequence was not terminated");
        } else {
            error(s, offset, "unknown escape sequence");
        }
        return false;
    }
    if (form.prefixed) advance_rune(s);

    uint32_t value = 0;
    for (int32_t digits = form.digits; digits > 0; digits--) {
        const auto d = static_cast<uint32_t>(digit_val(s.current_rune));
        if (d >= form.base) {
            if (s.current_rune < 0) {
                error(s, s.rune_offset, "escape sequence was not terminated");
            } else {
                error(s, s.rune_offset, "illegal character {} in escape sequence", s.current_rune);
            }
            return false;
        }
        value = value * form.base + d;
        advance_rune(s);
    }
    if (!is_valid_escape_value(value, form.max)) {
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
        // A leading 0 without a base prefix implies no base.
        if (s.current_rune == 'h') {
            scan_hex_float(s, kind);
        } else if (const int32_t base = prefix_base(s.current_rune); base != 0) {
            int_base(s, kind, base);
        }
    }

    // Decimal digits, a fraction unless a range operator follows, an exponent
    // and an imaginary suffix; this also runs after a prefix.
    scan_mantissa(s, 10);
    if (!scan_fraction(s, kind)) scan_exponent(s, kind);
    return {kind, text_from(s, start)};
}

}  // namespace vesk_tokenizer
