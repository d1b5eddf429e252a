#include "core/vesk/tokenizer/scanner.h"

#include <array>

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
    Letter = 1,      // may start an identifier
    Digit = 2,       // may continue one
};

// Identifier classes of every byte value below 0x100, read as a code point
// (Latin-1 for 0x80 and up).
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
    return t;
}
constexpr std::array<uint8_t, 256> char_classes = make_char_classes();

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
    if (r >= 0 && r < 0x100) return char_classes[static_cast<size_t>(r)] != 0;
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

// The kind of an identifier text longer than one byte: a keyword, a custom
// keyword, or `Ident`.
Token_Kind keyword_kind(std::string_view text) {
    if (text.size() <= 11) {  // no keyword is longer than "fallthrough"/"or_continue"
        size_t h = keyword_hash(text);
        while (keyword_table.kind[h] != 0) {
            const int32_t k = keyword_table.kind[h];
            if (tokens[k] == text) return static_cast<Token_Kind>(k);
            h = (h + 1) % keyword_slots;
        }
    }
    for (int64_t i = 0; i < custom_keyword_tokens.len; i++) {
        if (custom_keyword_tokens[i] == text) {
            return static_cast<Token_Kind>(static_cast<int32_t>(K::B_Custom_Keyword_Begin) + 1 + static_cast<int32_t>(i));
        }
    }
    return K::Ident;
}

// ---- Automatic semicolons --------------------------------------------------

enum class Semicolon_Rule : uint8_t { Clear, Set, Keep };

// What each kind does to `semicolon_pending`: a line end after a token that
// can end a statement becomes a semicolon.
constexpr std::array<Semicolon_Rule, token_kind_count> make_semicolon_rules() {
    std::array<Semicolon_Rule, token_kind_count> t{};  // Clear
    for (K k : {K::Ident, K::Integer, K::Float, K::Imag, K::Rune, K::String, K::Pointer, K::Question,
                K::Increment, K::Decrement, K::Undef, K::Close_Paren, K::Close_Bracket, K::Close_Brace,
                K::Typeid, K::Break, K::Continue, K::Fallthrough, K::Return, K::Context, K::Or_Return,
                K::Or_Break, K::Or_Continue}) {
        t[static_cast<size_t>(k)] = Semicolon_Rule::Set;
    }
    t[static_cast<size_t>(K::Invalid)] = Semicolon_Rule::Keep;
    t[static_cast<size_t>(K::Comment)] = Semicolon_Rule::Keep;
    return t;
}
constexpr std::array<Semicolon_Rule, token_kind_count> semicolon_rules = make_semicolon_rules();

void update_semicolon_pending(Scan_State& s, Token_Kind kind) {
    const auto k = static_cast<size_t>(kind);
    const Semicolon_Rule rule = k < token_kind_count ? semicolon_rules[k] : Semicolon_Rule::Clear;
    if (rule == Semicolon_Rule::Set) {
        s.semicolon_pending = true;
    } else if (rule == Semicolon_Rule::Clear) {
        s.semicolon_pending = false;
    }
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

std::string_view text_between(const Scan_State& s, int64_t from, int64_t to) {
    return s.source.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

void error_at(Scan_State& s, const Pos& pos, fmt::string_view format) {
    if (s.error_hook != nullptr) s.error_hook(pos, format, fmt::format_args());
    s.scan_error_count += 1;
}

}  // namespace

// ---- Positions and errors ----------------------------------------------------

Pos offset_to_pos(const Scan_State& s, int64_t offset) {
    if (offset >= s.line_start) [[likely]] {
        return Pos{s.source_path, offset, s.line_number, offset - s.line_start + 1};
    }
    // An offset on an earlier line: every line end between it and the current
    // line start moves it one line up; the last line end before it starts its line.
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

void skip_whitespace(Scan_State& s) {
    for (;;) {
        switch (s.current_rune) {
        case ' ':
        case '\t':
        case '\r':
            advance_rune(s);
            continue;
        case '\n':
            if (s.semicolon_pending) return;
            advance_rune(s);
            continue;
        default:
            return;
        }
    }
}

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
        advance_rune(s);
        while (s.current_rune != '\n' && s.current_rune >= 0) advance_rune(s);
    } else {
        // Block comments nest. The '*' of an opening "/*" is not consumed
        // with it, so "/*/" opens and closes a level at once.
        advance_rune(s);
        int64_t depth = 1;
        while (s.current_rune >= 0 && depth > 0) {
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

std::string_view scan_identifier(Scan_State& s) {
    const int64_t start = s.rune_offset;
    while (is_ident_rune(s.current_rune)) advance_rune(s);
    return text_between(s, start, s.rune_offset);
}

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
        skip_whitespace(s);
        const int64_t start = s.rune_offset;
        Token tok;
        tok.pos = offset_to_pos(s, start);
        const int32_t c = s.current_rune;

        if (is_letter(c)) {
            tok.text = scan_identifier(s);
            tok.kind = tok.text.size() > 1 ? keyword_kind(tok.text) : K::Ident;
        } else if (is_digit(c)) {
            const Number_Result n = scan_number(s, false);
            tok.kind = n.kind;
            tok.text = n.text;
        } else {
            advance_rune(s);
            // Takes the current character and yields `yes` when it is `want`.
            auto next_is = [&s](int32_t want) {
                if (s.current_rune != want) return false;
                advance_rune(s);
                return true;
            };
            switch (c) {
            case -1:
                tok.kind = K::EOF_;
                if (s.semicolon_pending) {
                    s.semicolon_pending = false;
                    tok.kind = K::Semicolon;
                    tok.text = "\n";
                }
                break;
            case '\n':
                s.semicolon_pending = false;
                tok.kind = K::Semicolon;
                tok.text = "\n";
                break;
            case '\\':
                if (auto_semicolons) s.semicolon_pending = false;
                if (tok.pos.line != continuation_line) {
                    continuation_line = tok.pos.line;
                    continuations_on_line = 0;
                }
                continuations_on_line += 1;
                continue;
            case '"':
                tok.kind = K::String;
                tok.text = scan_string(s);
                break;
            case '`':
                tok.kind = K::String;
                tok.text = scan_raw_string(s);
                break;
            case '\'':
                tok.kind = K::Rune;
                tok.text = scan_rune(s);
                break;
            case '.':
                if (is_digit(s.current_rune)) {
                    const Number_Result n = scan_number(s, true);
                    tok.kind = n.kind;
                    tok.text = n.text;
                } else if (next_is('.')) {
                    tok.kind = next_is('<') ? K::Range_Half : next_is('=') ? K::Range_Full : K::Ellipsis;
                } else {
                    tok.kind = K::Period;
                }
                break;
            case '#':
                tok.kind = K::Hash;
                if (s.current_rune == '!') {
                    tok.kind = K::Comment;
                    tok.text = scan_comment(s);
                }
                break;
            case '/':
                tok.kind = K::Quo;
                if (s.current_rune == '/' || s.current_rune == '*') {
                    tok.kind = K::Comment;
                    tok.text = scan_comment(s);
                } else if (next_is('=')) {
                    tok.kind = K::Quo_Eq;
                }
                break;
            case '=': tok.kind = next_is('=') ? K::Cmp_Eq : K::Eq; break;
            case '!': tok.kind = next_is('=') ? K::Not_Eq : K::Not; break;
            case '+': tok.kind = next_is('+') ? K::Increment : next_is('=') ? K::Add_Eq : K::Add; break;
            case '-':
                if (next_is('-')) {
                    tok.kind = next_is('-') ? K::Undef : K::Decrement;
                } else {
                    tok.kind = next_is('=') ? K::Sub_Eq : next_is('>') ? K::Arrow_Right : K::Sub;
                }
                break;
            case '*': tok.kind = next_is('=') ? K::Mul_Eq : K::Mul; break;
            case '%':
                if (next_is('%')) {
                    tok.kind = next_is('=') ? K::Mod_Mod_Eq : K::Mod_Mod;
                } else {
                    tok.kind = next_is('=') ? K::Mod_Eq : K::Mod;
                }
                break;
            case '&':
                if (next_is('&')) {
                    tok.kind = next_is('=') ? K::Cmp_And_Eq : K::Cmp_And;
                } else if (next_is('=')) {
                    tok.kind = K::And_Eq;
                } else if (next_is('~')) {
                    tok.kind = next_is('=') ? K::And_Not_Eq : K::And_Not;
                } else {
                    tok.kind = K::And;
                }
                break;
            case '|':
                if (next_is('|')) {
                    tok.kind = next_is('=') ? K::Cmp_Or_Eq : K::Cmp_Or;
                } else {
                    tok.kind = next_is('=') ? K::Or_Eq : K::Or;
                }
                break;
            case '~': tok.kind = next_is('=') ? K::Xor_Eq : K::Xor; break;
            case '<':
                if (next_is('<')) {
                    tok.kind = next_is('=') ? K::Shl_Eq : K::Shl;
                } else {
                    tok.kind = next_is('=') ? K::Lt_Eq : K::Lt;
                }
                break;
            case '>':
                if (next_is('>')) {
                    tok.kind = next_is('=') ? K::Shr_Eq : K::Shr;
                } else {
                    tok.kind = next_is('=') ? K::Gt_Eq : K::Gt;
                }
                break;
            case '@': tok.kind = K::At; break;
            case '$': tok.kind = K::Dollar; break;
            case '^': tok.kind = K::Pointer; break;
            case '?': tok.kind = K::Question; break;
            case '(': tok.kind = K::Open_Paren; break;
            case ')': tok.kind = K::Close_Paren; break;
            case '[': tok.kind = K::Open_Bracket; break;
            case ']': tok.kind = K::Close_Bracket; break;
            case '{': tok.kind = K::Open_Brace; break;
            case '}': tok.kind = K::Close_Brace; break;
            case ':': tok.kind = K::Colon; break;
            case ';': tok.kind = K::Semicolon; break;
            case ',': tok.kind = K::Comma; break;
            default:
                tok.kind = K::Invalid;
                // A byte order mark was already reported when it was read.
                if (c != 0xFEFF) error(s, start, "illegal character '{}': {}", Rune_Text{c}, c);
                break;
            }
        }

        if (auto_semicolons) update_semicolon_pending(s, tok.kind);
        if (tok.text.empty()) tok.text = text_between(s, start, s.rune_offset);

        if (continuations_on_line > 0 && tok.pos.line == continuation_line) {
            for (int64_t i = 0; i < continuations_on_line; i++) error_at(s, tok.pos, "expected a newline after \\");
        }
        return tok;
    }
}

}  // namespace vesk_tokenizer
