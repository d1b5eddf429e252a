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

// Moves over the run of bytes of class `cls` that follows the current
// character in one step, leaving the last byte of the run current (the
// caller's loop then advances past it as usual). Only for ASCII classes
// without NUL and line ends, which need no decoding, report nothing and keep
// the line bookkeeping; the current character must not be a line end.
inline void skip_run(Scan_State& s, uint8_t cls) {
    const auto* src = reinterpret_cast<const uint8_t*>(s.source.data());
    const auto len = static_cast<int64_t>(s.source.size());
    int64_t p = s.next_offset;
#if defined(__SSE2__)
    // Comment text: sixteen bytes at a time while that stays inside the text.
    if (cls == Line_Text || cls == Block_Text) {
        const __m128i line_end = _mm_set1_epi8('\n');
        const __m128i nul = _mm_setzero_si128();
        const __m128i star = _mm_set1_epi8('*');
        const __m128i slash = _mm_set1_epi8('/');
        while (p + 16 <= len) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + p));
            __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(v, line_end), _mm_cmpeq_epi8(v, nul));
            if (cls == Block_Text) stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(v, star), _mm_cmpeq_epi8(v, slash)));
            // The sign bit marks bytes from 0x80 on, which need decoding.
            const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(stop, v)));
            if (mask != 0) {
                p += __builtin_ctz(mask);
                break;
            }
            p += 16;
        }
    }
#endif
    while (p < len && (char_classes[src[p]] & cls) != 0) p++;
    if (p > s.next_offset) {
        s.rune_offset = p - 1;
        s.current_rune = src[p - 1];
        s.next_offset = p;
    }
}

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
// can end a statement becomes a semicolon. Bit 0 sets the flag, bit 1 keeps
// it; neither clears it.
enum Semicolon_Rule : uint8_t { Clear = 0, Set = 1, Keep = 2 };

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

void update_semicolon_pending(Scan_State& s, Token_Kind kind) {
    const auto k = static_cast<size_t>(kind);
    const unsigned rule = k < token_kind_count ? semicolon_rules[k] : 0u;  // custom keywords clear it
    s.semicolon_pending = ((static_cast<unsigned>(s.semicolon_pending) & (rule >> 1)) | (rule & 1u)) != 0;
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
            skip_run(s, Line_Text);
            advance_rune(s);
        }
    } else {
        // Block comments nest. The '*' of an opening "/*" is not consumed
        // with it, so "/*/" opens and closes a level at once.
        advance_rune(s);
        int64_t depth = 1;
        while (s.current_rune >= 0 && depth > 0) {
            if (s.current_rune != '\n') skip_run(s, Block_Text);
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

Token scan(Scan_State& s) {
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

}  // namespace vesk_tokenizer
