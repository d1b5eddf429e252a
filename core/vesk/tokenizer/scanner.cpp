#include "core/vesk/tokenizer/scanner.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk_tokenizer {
namespace {

using K = Token_Kind;

// ---- Character classes -----------------------------------------------------

struct Letter_Range {
    uint16_t lo;
    uint16_t hi;
};

// Letters from U+0100 to U+FFFF (generated; see tools/gen_unicode_letters.py).
constexpr Letter_Range unicode_letters[] = {
#include "core/vesk/tokenizer/unicode_letters.inc"
};

enum Char_Class : uint8_t {
    Letter = 1,         // may start an identifier
    Digit = 2,          // may continue one
    Blank = 4,          // ' ', '\t', '\r'
    Line_Text = 8,      // plain ASCII inside a line comment (no NUL, no line end)
    Block_Text = 16,    // plain ASCII inside a block comment (also no '*' or '/')
    Ascii_Ident = 32,   // ASCII letters, digits and '_'
    Line_End = 64,      // '\n'
};

// Classes of every value below 0x100: Letter and Digit read it as a code point
// (Latin-1 for 0x80 and up); the others are byte classes of plain ASCII.
constexpr std::array<uint8_t, 256> make_char_classes() {
    std::array<uint8_t, 256> t{};
    for (int c = 'a'; c <= 'z'; c++) t[static_cast<size_t>(c)] = Letter;
    for (int c = 'A'; c <= 'Z'; c++) t[static_cast<size_t>(c)] = Letter;
    for (int c = '0'; c <= '9'; c++) t[static_cast<size_t>(c)] = Digit;
    t['_'] = Letter;
    t[0xAA] = t[0xB5] = t[0xBA] = Letter;
    for (int c = 0xC0; c <= 0xFF; c++) {
        if (c != 0xD7 && c != 0xF7) t[static_cast<size_t>(c)] = Letter;
    }
    for (int c = 0; c < 0x80; c++) {
        if (t[static_cast<size_t>(c)] != 0) t[static_cast<size_t>(c)] |= Ascii_Ident;
    }
    t[' '] |= Blank;
    t['\t'] |= Blank;
    t['\r'] |= Blank;
    t['\n'] |= Line_End;
    for (int c = 1; c < 0x80; c++) {
        if (c == '\n') continue;
        t[static_cast<size_t>(c)] |= Line_Text;
        if (c != '*' && c != '/') t[static_cast<size_t>(c)] |= Block_Text;
    }
    return t;
}
constexpr std::array<uint8_t, 256> char_classes = make_char_classes();

// Offset of the first byte at or after `p` that is not an ASCII letter, digit
// or '_' (or `len`). Sixteen bytes at a time where that stays inside the text.
inline int64_t end_of_ascii_ident_run(const uint8_t* src, int64_t p, int64_t len) {
#if defined(__SSE2__)
    while (p + 16 <= len) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + p));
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
    while (p < len && (char_classes[src[p]] & Ascii_Ident) != 0) p++;
    return p;
}

// Offset of the first byte at or after `p` (or `len`) that plain comment text
// of class `cls` (`Line_Text` or `Block_Text`) cannot hold: a line end, NUL or
// a non-ASCII byte, and in a block comment also '*' and '/'.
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
    while (p < len && (char_classes[src[p]] & cls) != 0) p++;
    return p;
}

// Moves over the run of comment text of class `cls` (`Line_Text` or
// `Block_Text`) that follows the current character in one step, leaving the
// last byte of the run current (the caller's loop then advances past it as
// usual). The run holds no NUL, line end or non-ASCII byte, so it needs no
// decoding, reports nothing and keeps the line bookkeeping; the current
// character must not be a line end.
template <uint8_t cls>
inline void skip_run(Scan_State& s) {
    const auto* src = reinterpret_cast<const uint8_t*>(s.source.data());
    const int64_t p = end_of_comment_text<cls>(src, s.next_offset, static_cast<int64_t>(s.source.size()));
    if (p > s.next_offset) {
        s.rune_offset = p - 1;
        s.current_rune = src[p - 1];
        s.next_offset = p;
    }
}

bool is_unicode_letter(int32_t r) {
    // First range whose upper end is at or above r.
    size_t lo = 0;
    size_t hi = std::size(unicode_letters);
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (unicode_letters[mid].hi < r) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo < std::size(unicode_letters) && unicode_letters[lo].lo <= r;
}

inline bool is_ident_rune(int32_t r) {
    if (r >= 0 && r < 0x100) return (char_classes[static_cast<size_t>(r)] & (Letter | Digit)) != 0;
    return is_letter(r);
}

// ---- Keywords --------------------------------------------------------------

constexpr int32_t first_keyword = static_cast<int32_t>(K::B_Keyword_Begin) + 1;
constexpr int32_t last_keyword = static_cast<int32_t>(K::B_Keyword_End) - 1;

// Open-addressing table from keyword text to kind. The texts are distinct,
// so any exact lookup finds the same kind as comparing them in kind order.
constexpr size_t keyword_slots = 256;

constexpr size_t keyword_hash(std::string_view t) {
    const auto first = static_cast<uint8_t>(t[0]);
    const auto second = static_cast<uint8_t>(t[1]);
    const auto last = static_cast<uint8_t>(t[t.size() - 1]);
    return (t.size() * 31u + first + second + last * 3u) % keyword_slots;
}

struct Keyword_Table {
    std::array<int8_t, keyword_slots> kind{};  // 0: empty slot
    int max_probes = 0;
};

constexpr Keyword_Table make_keyword_table() {
    Keyword_Table t{};
    for (int32_t k = first_keyword; k <= last_keyword; k++) {
        size_t h = keyword_hash(tokens[k]);
        int probes = 1;
        while (t.kind[h] != 0) {
            h = (h + 1) % keyword_slots;
            probes++;
        }
        t.kind[h] = static_cast<int8_t>(k);
        if (probes > t.max_probes) t.max_probes = probes;
    }
    return t;
}
constexpr Keyword_Table keyword_table = make_keyword_table();
static_assert(last_keyword < 128, "keyword kinds are stored in int8_t");
static_assert(keyword_table.max_probes == 1, "keyword hash has collisions");

template <class T>
inline T load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Equality of two texts of `n` bytes, 2 <= n <= 16, by two overlapping loads
// that stay inside both texts (cheaper than a memcmp call).
inline bool same_short_text(const char* a, const char* b, size_t n) {
    if (n >= 8) return load<uint64_t>(a) == load<uint64_t>(b) && load<uint64_t>(a + n - 8) == load<uint64_t>(b + n - 8);
    if (n >= 4) return load<uint32_t>(a) == load<uint32_t>(b) && load<uint32_t>(a + n - 4) == load<uint32_t>(b + n - 4);
    return load<uint16_t>(a) == load<uint16_t>(b) && load<uint16_t>(a + n - 2) == load<uint16_t>(b + n - 2);
}

// The kind of an identifier text longer than one byte: a keyword, a custom
// keyword, or `Ident`.
Token_Kind keyword_kind(std::string_view text) {
    // Every keyword sits in its home slot (checked above), so one probe decides.
    if (text.size() <= 11) {  // no keyword is longer than "fallthrough" and "or_continue"
        const int32_t k = keyword_table.kind[keyword_hash(text)];
        if (k != 0 && tokens[k].size() == text.size() && same_short_text(tokens[k].data(), text.data(), text.size())) {
            return static_cast<Token_Kind>(k);
        }
    }
    for (int64_t i = 0; i < custom_keyword_tokens.len; i++) {
        if (custom_keyword_tokens[i] == text) {
            return static_cast<Token_Kind>(static_cast<int32_t>(K::B_Custom_Keyword_Begin) + 1 + static_cast<int32_t>(i));
        }
    }
    return K::Ident;
}

// Kinds of the operators and punctuation that are always one character.
constexpr std::array<Token_Kind, 128> make_single_char_kinds() {
    std::array<Token_Kind, 128> t{};
    t['@'] = K::At;
    t['$'] = K::Dollar;
    t['^'] = K::Pointer;
    t['?'] = K::Question;
    t['('] = K::Open_Paren;
    t[')'] = K::Close_Paren;
    t['['] = K::Open_Bracket;
    t[']'] = K::Close_Bracket;
    t['{'] = K::Open_Brace;
    t['}'] = K::Close_Brace;
    t[':'] = K::Colon;
    t[';'] = K::Semicolon;
    t[','] = K::Comma;
    return t;
}
constexpr std::array<Token_Kind, 128> single_char_kinds = make_single_char_kinds();

// ---- Automatic semicolons --------------------------------------------------

// What each kind does to `semicolon_pending`: a line end after a token that
// can end a statement becomes a semicolon. Bit n is the new flag when the old
// one is n, so one shift applies a rule.
enum Semicolon_Rule : uint8_t { Clear = 0, Keep = 2, Set = 3 };

constexpr std::array<uint8_t, token_kind_count> make_semicolon_rules() {
    std::array<uint8_t, token_kind_count> t{};  // Clear
    for (K k : {K::Ident, K::Integer, K::Float, K::Imag, K::Rune, K::String, K::Pointer, K::Question,
                K::Increment, K::Decrement, K::Undef, K::Close_Paren, K::Close_Bracket, K::Close_Brace,
                K::Typeid, K::Break, K::Continue, K::Fallthrough, K::Return, K::Context, K::Or_Return,
                K::Or_Break, K::Or_Continue}) {
        t[static_cast<size_t>(k)] = Set;
    }
    t[static_cast<size_t>(K::Invalid)] = Keep;
    t[static_cast<size_t>(K::Comment)] = Keep;
    return t;
}
constexpr std::array<uint8_t, token_kind_count> semicolon_rules = make_semicolon_rules();

// The same rules as a table of the new flag by the old one and the kind (rows
// of 128, so that indexing is a shift).
constexpr std::array<std::array<bool, 128>, 2> make_pending_after() {
    std::array<std::array<bool, 128>, 2> t{};
    for (size_t k = 0; k < token_kind_count; k++) {
        t[0][k] = (semicolon_rules[k] & 1u) != 0;
        t[1][k] = (semicolon_rules[k] & 2u) != 0;
    }
    return t;
}
constexpr std::array<std::array<bool, 128>, 2> pending_after = make_pending_after();

void update_semicolon_pending(Scan_State& s, Token_Kind kind) {
    const auto k = static_cast<size_t>(kind);
    const unsigned rule = k < token_kind_count ? semicolon_rules[k] : 0u;  // custom keywords clear it
    s.semicolon_pending = ((rule >> static_cast<unsigned>(s.semicolon_pending)) & 1u) != 0;
}

// ---- UTF-8 -----------------------------------------------------------------

struct Decoded {
    int32_t rune;
    int64_t width;  // 0: ill-formed
};

// Decodes the well-formed UTF-8 sequence that starts with `p[0]` (>= 0x80),
// reading no more than `n` bytes.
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

// Offsets come from the scanner itself and always lie within the source.
std::string_view text_between(const Scan_State& s, int64_t from, int64_t to) {
    return std::string_view(s.source.data() + from, static_cast<size_t>(to - from));
}

void error_at(Scan_State& s, const Pos& pos, fmt::string_view format) {
    if (s.error_hook != nullptr) s.error_hook(pos, format, fmt::format_args());
    s.scan_error_count += 1;
}

}  // namespace

// ---- Positions and errors ----------------------------------------------------

Pos offset_to_pos_before_line(const Scan_State& s, int64_t offset) {
    // Every line end between the offset and the current line start moves it
    // one line up; the last line end before it starts its line.
    int64_t line = s.line_number;
    int64_t its_line_start = 0;
    for (int64_t i = s.line_start - 1; i >= 0; i--) {
        if (s.source[static_cast<size_t>(i)] != '\n') continue;
        if (i < offset) {
            its_line_start = i + 1;
            break;
        }
        line -= 1;
    }
    return Pos{s.source_path, offset, line, offset - its_line_start + 1};
}

void error(Scan_State& s, int64_t offset, fmt::string_view format, fmt::format_args args) {
    if (s.error_hook != nullptr) s.error_hook(offset_to_pos(s, offset), format, args);
    s.scan_error_count += 1;
}

// ---- Moving through the text -------------------------------------------------

void advance_rune_special(Scan_State& s, uint8_t first_byte) {
    int32_t r = 0;
    int64_t width = 1;
    if (first_byte == 0) {
        error(s, s.rune_offset, "illegal character NUL");
    } else {
        const auto* p = reinterpret_cast<const uint8_t*>(s.source.data()) + s.next_offset;
        const Decoded d = decode_utf8(p, static_cast<int64_t>(s.source.size()) - s.next_offset);
        r = d.rune;
        if (d.width == 0) {
            error(s, s.rune_offset, "illegal UTF-8 encoding");
        } else {
            width = d.width;
            if (r == 0xFEFF && s.rune_offset > 0) error(s, s.rune_offset, "illegal byte order mark");
        }
    }
    s.next_offset += width;
    s.current_rune = r;
}

void advance_rune_at_end(Scan_State& s) {
    s.rune_offset = static_cast<int64_t>(s.source.size());
    if (s.current_rune == '\n') {
        s.line_start = s.rune_offset;
        s.line_number += 1;
    }
    s.current_rune = -1;
}

void init(Scan_State& s, std::string_view src, std::string_view path, Diagnostic_Proc error_hook) {
    s.source = src;
    s.error_hook = error_hook;
    s.source_path = path;
    s.current_rune = ' ';
    s.rune_offset = 0;
    s.next_offset = 0;
    s.line_start = 0;
    s.line_number = src.empty() ? 0 : 1;
    s.semicolon_pending = false;
    s.scan_error_count = 0;
    advance_rune(s);
    if (s.current_rune == 0xFEFF) advance_rune(s);  // a leading byte order mark is no error
}

namespace {

// The bodies of `skip_whitespace` and `scan_identifier`, inlined into `scan`.

[[gnu::always_inline]] inline void skip_blanks(Scan_State& s) {
    // The same steps as advancing one character at a time, on local copies:
    // blanks and line ends are single ASCII bytes.
    const uint8_t skipped = s.semicolon_pending ? Blank : (Blank | Line_End);
    const int32_t first = s.current_rune;
    if (first < 0 || first >= 0x80 || (char_classes[static_cast<size_t>(first)] & skipped) == 0) return;
    const auto* src = reinterpret_cast<const uint8_t*>(s.source.data());
    const auto len = static_cast<int64_t>(s.source.size());
    int64_t p = s.next_offset;  // where the character after the one being left starts
    int64_t line_start = s.line_start;
    int64_t line_number = s.line_number;
    bool leaving_line_end = first == '\n';
    for (;;) {
        if (leaving_line_end) {
            line_start = p;
            line_number += 1;
        }
        if (p >= len) break;
        const uint8_t b = src[p];
        if ((char_classes[b] & skipped) == 0) {
            s.line_start = line_start;
            s.line_number = line_number;
            s.rune_offset = p;
            if (b != 0 && b < 0x80) {
                s.current_rune = b;
                s.next_offset = p + 1;
            } else {
                s.next_offset = p;
                advance_rune_special(s, b);
            }
            return;
        }
        leaving_line_end = b == '\n';
        p++;
    }
    s.line_start = line_start;
    s.line_number = line_number;
    s.rune_offset = len;
    s.next_offset = len;
    s.current_rune = -1;
}

}  // namespace

void skip_whitespace(Scan_State& s) { skip_blanks(s); }

bool is_letter(int32_t r) {
    if (r < 0) return false;
    if (r < 0x100) return (char_classes[static_cast<size_t>(r)] & Letter) != 0;
    if (r > 0xFFFF) return false;
    return is_unicode_letter(r);
}

// ---- Comments and identifiers --------------------------------------------------

std::string_view scan_comment(Scan_State& s) {
    const int64_t start = s.rune_offset - 1;
    if (s.current_rune == '/' || s.current_rune == '!') {
        while (s.current_rune != '\n' && s.current_rune >= 0) {
            skip_run<Line_Text>(s);
            advance_rune(s);
        }
    } else {
        // Block comments nest. The '*' of an opening "/*" is not consumed
        // with it, so "/*/" opens and closes a level at once.
        advance_rune(s);
        int64_t depth = 1;
        while (s.current_rune >= 0 && depth > 0) {
            if (s.current_rune != '\n') skip_run<Block_Text>(s);
            const int32_t c = s.current_rune;
            advance_rune(s);
            if (c == '/' && s.current_rune == '*') {
                depth += 1;
            } else if (c == '*' && s.current_rune == '/') {
                depth -= 1;
                advance_rune(s);
            }
        }
        if (depth > 0) error(s, start, "comment not terminated");
    }
    std::string_view text = text_between(s, start, s.rune_offset);
    if (text.size() > 2 && text[1] == '/') {
        while (text.size() > 2 && text.back() == '\r') text.remove_suffix(1);
    }
    return text;
}

namespace {

[[gnu::always_inline]] inline std::string_view take_identifier(Scan_State& s) {
    // Runs of ASCII letters and digits are taken a byte at a time without
    // decoding; anything else is decoded as usual. No line end is passed.
    const int64_t start = s.rune_offset;
    const auto* src = reinterpret_cast<const uint8_t*>(s.source.data());
    const auto len = static_cast<int64_t>(s.source.size());
    while (is_ident_rune(s.current_rune)) {
        const int64_t p = end_of_ascii_ident_run(src, s.next_offset, len);
        if (p >= len) {
            s.rune_offset = len;
            s.next_offset = len;
            s.current_rune = -1;
            break;
        }
        const uint8_t b = src[p];
        s.rune_offset = p;
        if (b != 0 && b < 0x80) {
            s.current_rune = b;
            s.next_offset = p + 1;
            break;
        }
        s.next_offset = p;
        advance_rune_special(s, b);
    }
    return text_between(s, start, s.rune_offset);
}

}  // namespace

std::string_view scan_identifier(Scan_State& s) { return take_identifier(s); }

// ---- Tokens ----------------------------------------------------------------------

Token scan_general(Scan_State& s) {
    const bool auto_semicolons = s.scan_options.has(Scan_Option::Auto_Semicolons);
    // A line continuation ('\\') yields no token of its own: the token after it
    // is returned, and it must start on a later line than each backslash. The
    // backslashes are handled in this loop rather than by a nested scan, so a
    // long run of them cannot exhaust the stack. Their lines never decrease, so
    // only the backslashes on the last such line can share the line of the token.
    int64_t continuation_line = -1;
    int64_t continuations_on_line = 0;

    for (;;) {
        skip_blanks(s);
        const int64_t start = s.rune_offset;
        // The token is assembled in locals and built once at the end, which
        // keeps it out of memory on the hot path. The start is on the current
        // line, so its position is the line and the distance from its start.
        const int64_t line = s.line_number;
        const int64_t column = start - s.line_start + 1;
        Token_Kind kind = K::Invalid;
        std::string_view text;
        const int32_t c = s.current_rune;

        // Takes the current character and yields true when it is `want`.
        auto next_is = [&s](int32_t want) {
            if (s.current_rune != want) return false;
            advance_rune(s);
            return true;
        };
        // One dispatch on the first character. Identifiers and numbers start
        // at it; every other case first moves past it.
        switch (c) {
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
            const Number_Result n = scan_number(s, false);
            kind = n.kind;
            text = n.text;
            break;
        }
        case -1:
            advance_rune(s);
            kind = K::EOF_;
            if (s.semicolon_pending) {
                s.semicolon_pending = false;
                kind = K::Semicolon;
                text = "\n";
            }
            break;
        case '\n':
            advance_rune(s);
            s.semicolon_pending = false;
            kind = K::Semicolon;
            text = "\n";
            break;
        case '\\':
            advance_rune(s);
            if (auto_semicolons) s.semicolon_pending = false;
            if (line != continuation_line) {
                continuation_line = line;
                continuations_on_line = 0;
            }
            continuations_on_line += 1;
            continue;
        case '"':
            advance_rune(s);
            kind = K::String;
            text = scan_string(s);
            break;
        case '`':
            advance_rune(s);
            kind = K::String;
            text = scan_raw_string(s);
            break;
        case '\'':
            advance_rune(s);
            kind = K::Rune;
            text = scan_rune(s);
            break;
        case '.':
            advance_rune(s);
            if (is_digit(s.current_rune)) {
                const Number_Result n = scan_number(s, true);
                kind = n.kind;
                text = n.text;
            } else if (next_is('.')) {
                kind = next_is('<') ? K::Range_Half : next_is('=') ? K::Range_Full : K::Ellipsis;
            } else {
                kind = K::Period;
            }
            break;
        case '#':
            advance_rune(s);
            kind = K::Hash;
            if (s.current_rune == '!') {
                kind = K::Comment;
                text = scan_comment(s);
            }
            break;
        case '/':
            advance_rune(s);
            kind = K::Quo;
            if (s.current_rune == '/' || s.current_rune == '*') {
                kind = K::Comment;
                text = scan_comment(s);
            } else if (next_is('=')) {
                kind = K::Quo_Eq;
            }
            break;
        case '=': advance_rune(s); kind = next_is('=') ? K::Cmp_Eq : K::Eq; break;
        case '!': advance_rune(s); kind = next_is('=') ? K::Not_Eq : K::Not; break;
        case '+': advance_rune(s); kind = next_is('+') ? K::Increment : next_is('=') ? K::Add_Eq : K::Add; break;
        case '-':
            advance_rune(s);
            if (next_is('-')) {
                kind = next_is('-') ? K::Undef : K::Decrement;
            } else {
                kind = next_is('=') ? K::Sub_Eq : next_is('>') ? K::Arrow_Right : K::Sub;
            }
            break;
        case '*': advance_rune(s); kind = next_is('=') ? K::Mul_Eq : K::Mul; break;
        case '%':
            advance_rune(s);
            if (next_is('%')) {
                kind = next_is('=') ? K::Mod_Mod_Eq : K::Mod_Mod;
            } else {
                kind = next_is('=') ? K::Mod_Eq : K::Mod;
            }
            break;
        case '&':
            advance_rune(s);
            if (next_is('&')) {
                kind = next_is('=') ? K::Cmp_And_Eq : K::Cmp_And;
            } else if (next_is('=')) {
                kind = K::And_Eq;
            } else if (next_is('~')) {
                kind = next_is('=') ? K::And_Not_Eq : K::And_Not;
            } else {
                kind = K::And;
            }
            break;
        case '|':
            advance_rune(s);
            if (next_is('|')) {
                kind = next_is('=') ? K::Cmp_Or_Eq : K::Cmp_Or;
            } else {
                kind = next_is('=') ? K::Or_Eq : K::Or;
            }
            break;
        case '~': advance_rune(s); kind = next_is('=') ? K::Xor_Eq : K::Xor; break;
        case '<':
            advance_rune(s);
            if (next_is('<')) {
                kind = next_is('=') ? K::Shl_Eq : K::Shl;
            } else {
                kind = next_is('=') ? K::Lt_Eq : K::Lt;
            }
            break;
        case '>':
            advance_rune(s);
            if (next_is('>')) {
                kind = next_is('=') ? K::Shr_Eq : K::Shr;
            } else {
                kind = next_is('=') ? K::Gt_Eq : K::Gt;
            }
            break;
        case '@': case '$': case '^': case '?': case '(': case ')': case '[': case ']': case '{': case '}':
        case ':': case ';': case ',':
            advance_rune(s);
            kind = single_char_kinds[static_cast<size_t>(c)];
            break;
        default:
            if (is_letter(c)) {
                text = take_identifier(s);
                kind = text.size() > 1 ? keyword_kind(text) : K::Ident;
                break;
            }
            advance_rune(s);
            kind = K::Invalid;
            // A byte order mark was already reported when it was read.
            if (c != 0xFEFF) error(s, start, "illegal character '{}': {}", Rune_Text{c}, c);
            break;
        }

        if (auto_semicolons) update_semicolon_pending(s, kind);
        if (text.empty()) text = text_between(s, start, s.rune_offset);

        if (continuations_on_line > 0 && line == continuation_line) [[unlikely]] {
            const Pos pos{s.source_path, start, line, column};
            for (int64_t i = 0; i < continuations_on_line; i++) error_at(s, pos, "expected a newline after \\");
        }
        // Built in place: assembling the position in a local first makes the
        // compiler copy it with wide loads over narrow stores, which stalls.
        return Token{kind, text, Pos{s.source_path, start, line, column}};
    }
}



// ---- Literals and comments without errors ------------------------------------------
//
// The same rules as the literal and comment scanners, on byte offsets. They
// give up (`ok` false) on anything those would report; the general path then
// scans the token from its start.

namespace {

struct Fast_Literal {
    int64_t end = 0;  // offset after the literal
    Token_Kind kind = K::Integer;
    bool ok = false;
};

// Characters of the one-character escape sequences.
constexpr std::array<bool, 256> make_simple_escapes() {
    std::array<bool, 256> t{};
    for (char c : std::string_view("abefntvr\\'\"")) t[static_cast<uint8_t>(c)] = true;
    return t;
}
constexpr std::array<bool, 256> simple_escapes = make_simple_escapes();

// Bytes that stand for themselves inside an interpreted string or a rune
// (quotes aside): plain ASCII other than NUL, a line end and a backslash.
constexpr std::array<bool, 256> make_plain_literal_bytes() {
    std::array<bool, 256> t{};
    for (int c = 1; c < 0x80; c++) t[static_cast<size_t>(c)] = c != '\n' && c != '\\';
    return t;
}
constexpr std::array<bool, 256> plain_literal_bytes = make_plain_literal_bytes();

// Width of the well-formed character whose first byte, at `p`, is not ASCII;
// 0 when decoding it would report something (ill-formed UTF-8, or a byte
// order mark, which is no error only at the very start of the text).
inline int64_t quiet_char_width(const uint8_t* src, int64_t len, int64_t p) {
    const Decoded d = decode_utf8(src + p, len - p);
    return d.rune == 0xFEFF ? 0 : d.width;
}

// Offset after a valid escape sequence whose backslash is just before `p`;
// -1 for one that would be reported.
inline int64_t fast_escape(const uint8_t* src, int64_t len, int64_t p) {
    if (p >= len) return -1;
    const uint8_t e = src[p];
    if (simple_escapes[e]) return p + 1;
    int digits = 0;
    uint32_t base = 16;
    uint32_t max = 0x10FFFF;
    switch (e) {
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
        digits = 3, base = 8, max = 255;
        break;
    case 'x': digits = 2, max = 255, p++; break;
    case 'u': digits = 4, p++; break;
    case 'U': digits = 8, p++; break;
    default: return -1;
    }
    uint32_t value = 0;
    for (; digits > 0; digits--, p++) {
        const auto d = p < len ? static_cast<uint32_t>(digit_val(src[p])) : 16u;
        if (d >= base) return -1;
        value = value * base + d;
    }
    if (value > max || (value >= 0xD800 && value <= 0xDFFF)) return -1;
    return p;
}

// An interpreted string whose opening quote is at `start`.
inline Fast_Literal fast_string(const uint8_t* src, int64_t len, int64_t start) {
    int64_t p = start + 1;
    for (;;) {
        while (p < len && plain_literal_bytes[src[p]] && src[p] != '"') p++;
        if (p >= len) return {};
        const uint8_t b = src[p];
        if (b == '"') return {p + 1, K::String, true};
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

// A rune literal of one character or one escape sequence, whose opening
// quote is at `start`.
inline Fast_Literal fast_rune(const uint8_t* src, int64_t len, int64_t start) {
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
    } else if (plain_literal_bytes[b] && b != '\'') {
        p += 1;
    } else {
        return {};
    }
    if (p < len && src[p] == '\'') return {p + 1, K::Rune, true};
    return {};
}

// Offset of the line end (or the end of the text) that ends a line comment
// whose text starts at `p`; -1 when the comment holds a byte that would be
// reported.
inline int64_t fast_line_comment_end(const uint8_t* src, int64_t len, int64_t p) {
    for (;;) {
        p = end_of_comment_text<Line_Text>(src, p, len);
        if (p >= len || src[p] == '\n') return p;
        const int64_t width = src[p] == 0 ? 0 : quiet_char_width(src, len, p);
        if (width == 0) return -1;
        p += width;
    }
}

// A block comment whose "/*" is at `start`: where it ends, and the line
// bookkeeping after its last line end.
struct Fast_Block_Comment {
    int64_t end = 0;
    int64_t line_ends = 0;       // line ends inside
    int64_t last_line_start = 0;  // after the last of them
    bool ok = false;
};

inline Fast_Block_Comment fast_block_comment(const uint8_t* src, int64_t len, int64_t start) {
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
constexpr std::array<uint8_t, 256> mantissa_values = make_mantissa_values();

// Bytes after a run of decimal digits that may continue a number: a point and
// the letters (exponents, suffixes, base prefixes).
constexpr std::array<bool, 256> make_number_continuations() {
    std::array<bool, 256> t{};
    for (int c = 'a'; c <= 'z'; c++) t[static_cast<size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; c++) t[static_cast<size_t>(c)] = true;
    t['.'] = true;
    return t;
}
constexpr std::array<bool, 256> number_continuations = make_number_continuations();

// A numeric literal from `p`: its first digit, or with `seen_decimal_point`
// the digit after a leading '.'.
[[gnu::always_inline]] inline Fast_Literal fast_number(const uint8_t* src, int64_t len, int64_t p, bool seen_decimal_point) {
    auto at = [src, len](int64_t i) __attribute__((always_inline)) -> uint8_t { return i < len ? src[i] : 0; };
    auto mantissa = [&](uint32_t base) __attribute__((always_inline)) {
        while (mantissa_values[at(p)] < base) p++;
    };
    Token_Kind kind = K::Integer;
    auto exponent = [&]() __attribute__((always_inline)) {
        if (at(p) == 'e' || at(p) == 'E') {
            kind = K::Float;
            p++;
            if (at(p) == '-' || at(p) == '+') p++;
            if (!is_digit(at(p))) return false;  // "illegal floating-point exponent"
            mantissa(10);
        }
        if (at(p) == 'i' || at(p) == 'j' || at(p) == 'k') {
            kind = K::Imag;
            p++;
        }
        return true;
    };

    if (seen_decimal_point) {
        kind = K::Float;
        mantissa(10);
        if (!exponent()) return {};
    } else if (at(p) == '0') {
        p++;
        uint32_t base = 0;
        switch (at(p)) {
        case 'b': base = 2; break;
        case 'o': base = 8; break;
        case 'd': base = 10; break;
        case 'z': base = 12; break;
        case 'x': case 'h': base = 16; break;
        default: break;
        }
        if (base != 0) {
            const bool hex_float = at(p) == 'h';
            const int64_t digits_start = ++p;
            mantissa(base);
            if (p == digits_start) return {};  // an empty prefixed literal
            if (hex_float) {
                int64_t digits = 0;
                for (int64_t i = digits_start; i < p; i++) digits += src[i] != '_';
                if (digits != 4 && digits != 8 && digits != 16) return {};
            }
        }
    }
    // Decimal digits, a fraction unless a range operator follows, an exponent
    // and an imaginary suffix; this also runs after a prefix.
    mantissa(10);
    if (at(p) == '.' && at(p + 1) == '.') return {p, kind, true};
    if (at(p) == '.') {
        kind = K::Float;
        p++;
        mantissa(10);
    }
    if (!exponent()) return {};
    return {p, kind, true};
}

// ---- The fast path -----------------------------------------------------------------

// Blanks and the line end as bits of the characters up to ' '.
constexpr uint64_t blank_or_line_end = (1ull << ' ') | (1ull << '\t') | (1ull << '\r') | (1ull << '\n');

// What `scan` does with a token by its first byte.
enum Fast_Class : uint8_t {
    Fast_General = 0,  // everything `scan_general` handles
    Fast_Ident,        // ASCII letters and '_'
    Fast_Digit,        // a number
    Fast_Operator,     // operators, punctuation and the line end of a pending semicolon
    Fast_String,       // '"'
    Fast_Rune,         // '\''
};

constexpr std::array<uint8_t, 256> make_fast_classes() {
    std::array<uint8_t, 256> t{};
    for (int c = 'a'; c <= 'z'; c++) t[static_cast<size_t>(c)] = Fast_Ident;
    for (int c = 'A'; c <= 'Z'; c++) t[static_cast<size_t>(c)] = Fast_Ident;
    t['_'] = Fast_Ident;
    for (int c = '0'; c <= '9'; c++) t[static_cast<size_t>(c)] = Fast_Digit;
    for (char c : std::string_view("\n=!+-*/%&|~<>.#@$^?()[]{}:;,")) t[static_cast<size_t>(c)] = Fast_Operator;
    t['"'] = Fast_String;
    t['\''] = Fast_Rune;
    return t;
}
constexpr std::array<uint8_t, 256> fast_classes = make_fast_classes();

// Operators by longest match: every prefix of an operator is one too, so the
// second and third characters are looked up in tables instead of branched on.
// Characters after the first are reduced to a few classes.
constexpr std::string_view operator_followers = "=+->%&~|<.*/!0";  // '0' stands for every digit

constexpr std::array<uint8_t, 256> make_follower_classes() {
    std::array<uint8_t, 256> t{};
    for (size_t i = 0; i < operator_followers.size(); i++) t[static_cast<uint8_t>(operator_followers[i])] = static_cast<uint8_t>(i + 1);
    for (int c = '1'; c <= '9'; c++) t[static_cast<size_t>(c)] = t['0'];
    return t;
}
constexpr std::array<uint8_t, 256> follower_classes = make_follower_classes();
constexpr size_t follower_count = 16;
static_assert(operator_followers.size() < follower_count);

// A second character that makes the token something else than an operator:
// a comment ("//", "/*", "#!") or a number (".5").
constexpr int8_t not_an_operator = -1;

struct Operator_Tables {
    std::array<int8_t, 128> one{};                                 // first character -> kind
    std::array<std::array<int8_t, follower_count>, 128> two{};    // first, class of second -> kind
    std::array<std::array<int8_t, follower_count>, 128> three{};  // kind of two, class of third -> kind
};

constexpr uint8_t follower(char c) { return follower_classes[static_cast<uint8_t>(c)]; }

constexpr Operator_Tables make_operator_tables() {
    Operator_Tables t{};
    // Every operator and punctuation text of the kind table, by its characters.
    for (int32_t k = static_cast<int32_t>(K::B_Operator_Begin) + 1; k < static_cast<int32_t>(K::B_Operator_End); k++) {
        const std::string_view text = tokens[k];
        if (text.empty()) continue;  // nested range markers
        const auto first = static_cast<size_t>(text[0]);
        if (text.size() == 1) {
            t.one[first] = static_cast<int8_t>(k);
        } else if (text.size() == 2) {
            t.two[first][follower(text[1])] = static_cast<int8_t>(k);
        }
    }
    for (int32_t k = static_cast<int32_t>(K::B_Operator_Begin) + 1; k < static_cast<int32_t>(K::B_Operator_End); k++) {
        const std::string_view text = tokens[k];
        if (text.size() != 3) continue;
        const int8_t prefix = t.two[static_cast<size_t>(text[0])][follower(text[1])];
        t.three[static_cast<size_t>(prefix)][follower(text[2])] = static_cast<int8_t>(k);
    }
    t.one['\n'] = static_cast<int8_t>(K::Semicolon);  // only met while a semicolon is pending
    t.two['/'][follower('/')] = not_an_operator;
    t.two['/'][follower('*')] = not_an_operator;
    t.two['#'][follower('!')] = not_an_operator;
    t.two['.'][follower('0')] = not_an_operator;
    return t;
}
constexpr Operator_Tables operator_tables = make_operator_tables();
static_assert(static_cast<int32_t>(K::B_Operator_End) < 128, "operator kinds are stored in int8_t");

// A second keyword table for `scan`: slots found by multiplying the first
// eight bytes of the text (zero-padded) by a constant, which tells all
// keywords apart and costs less than `keyword_hash`; each slot holds its
// keyword as sixteen zero-padded bytes, so that one vector compare decides.
struct Block_Keywords {
    alignas(16) std::array<std::array<char, 16>, keyword_slots> text{};
    std::array<int8_t, keyword_slots> kind{};  // `Ident` in empty slots
    uint64_t multiplier = 0;
};

constexpr uint64_t first_eight_bytes(std::string_view t) {
    uint64_t v = 0;
    for (size_t i = 0; i < t.size() && i < 8; i++) v |= static_cast<uint64_t>(static_cast<uint8_t>(t[i])) << (8 * i);
    return v;
}

constexpr size_t block_keyword_slot(uint64_t first_eight, uint64_t multiplier) {
    return static_cast<size_t>((first_eight * multiplier) >> 56);
}

constexpr Block_Keywords make_block_keywords() {
    Block_Keywords t{};
    // The first odd multiplier of a fixed sequence that puts every keyword in
    // a slot of its own.
    uint64_t candidate = 0x9E3779B97F4A7C15u;
    for (;;) {
        std::array<bool, keyword_slots> used{};
        bool distinct = true;
        for (int32_t k = first_keyword; k <= last_keyword && distinct; k++) {
            const size_t h = block_keyword_slot(first_eight_bytes(tokens[k]), candidate);
            distinct = !used[h];
            used[h] = true;
        }
        if (distinct) break;
        candidate = candidate * 6364136223846793005u + 1442695040888963407u;
        candidate |= 1;
    }
    t.multiplier = candidate;
    for (size_t h = 0; h < keyword_slots; h++) t.kind[h] = static_cast<int8_t>(K::Ident);
    for (int32_t k = first_keyword; k <= last_keyword; k++) {
        const size_t h = block_keyword_slot(first_eight_bytes(tokens[k]), candidate);
        t.kind[h] = static_cast<int8_t>(k);
        for (size_t i = 0; i < tokens[k].size(); i++) t.text[h][i] = tokens[k][i];
    }
    return t;
}
constexpr Block_Keywords block_keywords = make_block_keywords();
static_assert(block_keywords.multiplier != 0);

// Sixteen 0xFF then sixteen zeros: loaded from `16 - n`, it keeps n bytes.
alignas(16) constexpr uint8_t prefix_masks[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The kind of an identifier of `n` bytes, 1 <= n < 16, whose text starts the
// sixteen bytes `v`, custom keywords aside.
#if defined(__SSE2__)
[[gnu::always_inline]] inline Token_Kind keyword_kind_of_block(__m128i v, size_t n) {
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prefix_masks + 16 - n));
    const __m128i word = _mm_and_si128(v, keep);
    const size_t h = block_keyword_slot(static_cast<uint64_t>(_mm_cvtsi128_si64(word)), block_keywords.multiplier);
    const __m128i kw = _mm_load_si128(reinterpret_cast<const __m128i*>(block_keywords.text[h].data()));
    const auto same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(word, kw)));
    // Identifier bytes are never NUL, so the zero padding also checks the
    // length. The kind is selected with a mask: whether an identifier is a
    // keyword is as good as random, and a branch on it would often be
    // mispredicted.
    const uint32_t is_keyword = 0u - static_cast<uint32_t>(same == 0xFFFFu);
    const auto keyword = static_cast<uint32_t>(block_keywords.kind[h]);
    const auto kind = static_cast<Token_Kind>((keyword & is_keyword) | (static_cast<uint32_t>(K::Ident) & ~is_keyword));
    return kind;
}

// Bits of the ASCII decimal digits and '_' among sixteen bytes.
[[gnu::always_inline]] inline uint32_t ascii_decimal_bytes(__m128i v) {
    const __m128i digit = _mm_cmpgt_epi8(_mm_set1_epi8(-128 + 10), _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(-128 - '0'))));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(digit, _mm_cmpeq_epi8(v, _mm_set1_epi8('_')))));
}

// Bits of the ASCII letters, digits and '_' among sixteen bytes.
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

}  // namespace

Token scan(Scan_State& s) {
    // The common tokens of plain ASCII text are scanned here on a copy of the
    // position in locals, written back when the token is complete. Everything
    // else (literals beyond the plain forms, block comments, line
    // continuations, the end of the input, custom keywords, and any byte that
    // needs decoding, inside a token or right after it) is left to
    // `scan_general` from the unchanged state. Apart from decoding non-ASCII
    // characters inside literals and comments nothing here calls out, and few
    // values live through the whole token, so that the position stays in
    // registers.
    const auto* src = reinterpret_cast<const uint8_t*>(s.source.data());
    const auto len = static_cast<int64_t>(s.source.size());
    int32_t c = s.current_rune;
    int64_t start = s.rune_offset;
    if (c < 0) goto general;
    {
        // A single space between tokens is the most common blank; a branch
        // of its own on it is predicted better than the loop below.
        const bool space = c == ' ' && start + 1 < len;
        const int64_t after = start + space;
        const uint8_t b = src[after];
        if (space && b - 1u >= 0x7Fu) goto general;
        start = after;
        c = space ? b : c;
    }
    // Other blanks, and line ends unless a semicolon is pending. The flag is
    // looked at only at line ends: it is known late (it comes from the
    // previous token's kind), and a branch that waits for it is expensive to
    // get wrong.
    if (static_cast<uint32_t>(c) <= ' ' && ((blank_or_line_end >> c) & 1u) != 0 && (c != '\n' || !s.semicolon_pending))
        [[unlikely]] {
        const bool pending = s.semicolon_pending;
        int64_t ls = s.line_start;
        int64_t ln = s.line_number;
        int64_t p = start + 1;
        if (c == '\n') {
            ls = p;
            ln += 1;
        }
        for (;;) {
            if (p >= len) goto general;
            const uint8_t b = src[p];
            if ((char_classes[b] & Blank) == 0) {
                if (b != '\n' || pending) {
                    if (b - 1u >= 0x7Fu) goto general;
                    c = b;
                    break;
                }
                ls = p + 1;
                ln += 1;
            }
            p++;
        }
        // Line bookkeeping is written at once; the general path, if the token
        // needs it, starts from the blanks again and comes to the same.
        start = p;
        s.line_start = ls;
        s.line_number = ln;
        s.current_rune = c;
        s.rune_offset = p;
        s.next_offset = p + 1;
    }

    {
        Token_Kind kind;
        int64_t end;  // offset after the token
        // The class of the first character by arithmetic rather than a table
        // load: a mispredicted branch on it is found out a few cycles sooner.
        uint8_t cls = Fast_General;
        if (static_cast<uint32_t>((c | 0x20) - 'a') < 26u || c == '_') {
            cls = Fast_Ident;
        } else if (static_cast<uint32_t>(c - '0') < 10u) {
            cls = Fast_Digit;
        } else if (static_cast<uint32_t>(c) < 0x80) {
            cls = fast_classes[static_cast<size_t>(c)];
        }
        switch (cls) {
        case Fast_Ident: {
#if defined(__SSE2__)
            if (start + 16 <= len) [[likely]] {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + start));
                const uint32_t ident = ascii_ident_bytes(v);
                if (ident != 0xFFFFu) [[likely]] {
                    const auto size = static_cast<uint32_t>(__builtin_ctz(~ident));
                    end = start + size;
                    // No keyword is one byte long, so that case needs no branch of its own.
                    kind = keyword_kind_of_block(v, size);
                    if (custom_keyword_tokens.len > 0) [[unlikely]] goto general;
                    break;
                }
            }
#endif
            end = end_of_ascii_ident_run(src, start + 1, len);
            if (end - start > 1) goto general;  // keywords of long or final identifiers
            kind = K::Ident;
            break;
        }
        case Fast_Operator: {
            const uint8_t second = start + 1 < len ? src[start + 1] : 0;
            const int8_t two = operator_tables.two[static_cast<size_t>(c)][follower_classes[second]];
            if (two < 0) [[unlikely]] {
                if (c == '/' && second == '/') {
                    end = fast_line_comment_end(src, len, start + 2);
                    if (end < 0) goto general;
                    // It ends before a line end (or the end of the input) and
                    // loses its trailing carriage returns, but never becomes
                    // shorter than its "//". A comment keeps the semicolon flag.
                    int64_t text_end = end;
                    while (text_end - start > 2 && src[text_end - 1] == '\r') text_end--;
                    const Pos pos{s.source_path, start, s.line_number, start - s.line_start + 1};
                    s.current_rune = end < len ? '\n' : -1;
                    s.rune_offset = end;
                    s.next_offset = end < len ? end + 1 : len;
                    return Token{K::Comment, text_between(s, start, text_end), pos};
                }
                if (c == '/' && second == '*') {
                    // A block comment can span lines: its position is taken
                    // before the line bookkeeping moves past them.
                    const Fast_Block_Comment comment = fast_block_comment(src, len, start);
                    if (!comment.ok) goto general;
                    end = comment.end;
                    int32_t next = -1;
                    if (end < len) {
                        const uint8_t b = src[end];
                        if (b - 1u >= 0x7Fu) goto general;
                        next = b;
                    }
                    const Pos pos{s.source_path, start, s.line_number, start - s.line_start + 1};
                    s.current_rune = next;
                    s.rune_offset = end;
                    s.next_offset = end < len ? end + 1 : len;
                    if (comment.line_ends > 0) {
                        s.line_start = comment.last_line_start;
                        s.line_number += comment.line_ends;
                    }
                    return Token{K::Comment, text_between(s, start, end), pos};
                }
                if (c != '.') goto general;
                // A number written with a leading point.
                const Fast_Literal lit = fast_number(src, len, start + 1, true);
                if (!lit.ok) goto general;
                end = lit.end;
                kind = lit.kind;
                break;
            }
            if (c == '\n') [[unlikely]] {
                // The line end of a pending semicolon: the next line starts
                // after it, and the token has the fixed text "\n".
                end = start + 1;
                int32_t next = -1;
                if (end < len) {
                    const uint8_t b = src[end];
                    if (b - 1u >= 0x7Fu) goto general;
                    next = b;
                }
                const Pos pos{s.source_path, start, s.line_number, start - s.line_start + 1};
                s.current_rune = next;
                s.rune_offset = end;
                s.next_offset = end < len ? end + 1 : len;
                s.line_start = end;
                s.line_number += 1;
                s.semicolon_pending = false;
                return Token{K::Semicolon, "\n", pos};
            }
            int64_t size = 1;
            int8_t k = operator_tables.one[static_cast<size_t>(c)];
            if (two != 0) {
                // Most operators are one character: a branch here is predicted
                // well and lets the next token start before the tables are read.
                const uint8_t third = start + 2 < len ? src[start + 2] : 0;
                const int8_t three = operator_tables.three[static_cast<size_t>(two)][follower_classes[third]];
                size = 2 + (three != 0);
                k = three != 0 ? three : two;
            }
            kind = static_cast<Token_Kind>(k);
            end = start + size;
            break;
        }
        case Fast_Digit: {
            // Most numbers are plain decimal integers: a run of digits and
            // separators that nothing continues.
            end = start + 1;
#if defined(__SSE2__)
            if (start + 16 <= len) [[likely]] {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + start));
                end = start + __builtin_ctz(~ascii_decimal_bytes(v));
            }
#endif
            while (end < len && mantissa_values[src[end]] < 10) end++;
            kind = K::Integer;
            if (end < len && number_continuations[src[end]]) [[unlikely]] {
                const Fast_Literal lit = fast_number(src, len, start, false);
                if (!lit.ok) goto general;
                end = lit.end;
                kind = lit.kind;
            }
            break;
        }
        case Fast_String:
        case Fast_Rune: {
            const Fast_Literal lit = c == '"' ? fast_string(src, len, start) : fast_rune(src, len, start);
            if (!lit.ok) goto general;
            end = lit.end;
            kind = lit.kind;
            break;
        }
        default:
            goto general;
        }

        // The character after the token becomes current; one that needs
        // decoding (and may be reported) is left to the general path.
        int32_t next = -1;
        int64_t after = len;
        if (end < len) [[likely]] {
            const uint8_t b = src[end];
            if (b - 1u >= 0x7Fu) goto general;
            next = b;
            after = end + 1;
        }
        const Token token{kind, text_between(s, start, end), Pos{s.source_path, start, s.line_number, start - s.line_start + 1}};
        s.current_rune = next;
        s.rune_offset = end;
        s.next_offset = after;
        if (s.scan_options.has(Scan_Option::Auto_Semicolons)) {
            s.semicolon_pending = pending_after[s.semicolon_pending][static_cast<size_t>(kind)];
        }
        return token;
    }

general:
    return scan_general(s);
}

}  // namespace vesk_tokenizer
