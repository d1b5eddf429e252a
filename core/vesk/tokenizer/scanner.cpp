// The fast path of the scanner, and its start.
//
// `scan` takes the common tokens of plain ASCII text itself, on byte offsets,
// and leaves everything else to the general path (internal/general.cpp). For
// speed it restates some rules of the general path instead of calling it:
// blanks and line ends, the ends of identifiers, plain decimal integers, and,
// in internal/fast_literals.h, strings, runes, escape sequences, numbers and
// comments that need no report. The rules it shares with the general path
// (character classes, keywords, operators, automatic semicolons, the forms of
// escape sequences and number prefixes) are written once, in internal/. The
// test `Scanner.FastTokensMatchTheGeneralPath` (and the tokenizer fuzzer)
// checks that both paths give the same tokens, messages and states from any
// state.

#include "core/vesk/tokenizer/scanner.h"

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/vesk/tokenizer/internal/advance.h"
#include "core/vesk/tokenizer/internal/char_classes.h"
#include "core/vesk/tokenizer/internal/fast_literals.h"
#include "core/vesk/tokenizer/internal/general.h"
#include "core/vesk/tokenizer/internal/keywords.h"
#include "core/vesk/tokenizer/internal/operators.h"
#include "core/vesk/tokenizer/internal/runs.h"
#include "core/vesk/tokenizer/internal/semicolons.h"

namespace vesk_tokenizer {
namespace {

using K = Token_Kind;

// Blanks and the line end as bits of the characters up to ' '.
constexpr uint64_t BLANK_OR_LINE_END = (1ull << ' ') | (1ull << '\t') | (1ull << '\r') | (1ull << '\n');

// What `scan` does with a token by its first byte.
enum Fast_Class : uint8_t {
    Fast_General = 0,  // everything `scan_general` handles
    Fast_Ident,        // ASCII letters and '_'
    Fast_Digit,        // a number
    Fast_Operator,     // operators, punctuation and the line end of a pending semicolon
    Fast_String,       // '"'
    Fast_Rune,         // '\''
};

constexpr std::array<uint8_t, 128> make_fast_classes() {
    std::array<uint8_t, 128> t{};
    for (size_t c = 0; c < t.size(); c++) {
        if (OPERATOR_TABLES.one[c] != 0) t[c] = Fast_Operator;
        if ((CHAR_CLASSES[c] & Letter) != 0) t[c] = Fast_Ident;
        if ((CHAR_CLASSES[c] & Digit) != 0) t[c] = Fast_Digit;
    }
    t['"'] = Fast_String;
    t['\''] = Fast_Rune;
    return t;
}
constexpr std::array<uint8_t, 128> FAST_CLASSES = make_fast_classes();

// The class of a first character, by arithmetic for the common classes rather
// than a table load: a mispredicted branch on it is found out a few cycles
// sooner.
[[gnu::always_inline]] inline uint8_t fast_class(int32_t c) {
    if (static_cast<uint32_t>((c | 0x20) - 'a') < 26u || c == '_') return Fast_Ident;
    if (static_cast<uint32_t>(c - '0') < 10u) return Fast_Digit;
    if (static_cast<uint32_t>(c) < 0x80) return FAST_CLASSES[static_cast<size_t>(c)];
    return Fast_General;
}

// True for a byte that needs decoding or a report (NUL, or not ASCII): the
// general path takes it.
[[gnu::always_inline]] inline bool needs_decoding(uint8_t b) { return b - 1u >= 0x7Fu; }

// Moves from the current character `c` at `start` past the blanks before the
// next token, and line ends unless a semicolon is pending; `c` and `start`
// become that token's first character. False when the general path must take
// over (the end of the input, or a character that needs decoding), with `s`
// as it was.
[[gnu::always_inline]] inline bool skip_fast_blanks(Scan_State& s, const uint8_t* src, int64_t len, int32_t& c, int64_t& start) {
    if (c < 0) return false;
    {
        // A single space between tokens is the most common blank; a branch
        // of its own on it is predicted better than the loop below.
        const bool space = c == ' ' && start + 1 < len;
        const int64_t after = start + space;
        const uint8_t b = src[after];
        if (space && needs_decoding(b)) return false;
        start = after;
        c = space ? b : c;
    }
    // Other blanks, and line ends unless a semicolon is pending. The flag is
    // looked at only at line ends: it is known late (it comes from the
    // previous token's kind), and a branch that waits for it is expensive to
    // get wrong.
    if (static_cast<uint32_t>(c) <= ' ' && ((BLANK_OR_LINE_END >> c) & 1u) != 0 && (c != '\n' || !s.semicolon_pending))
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
            if (p >= len) return false;
            const uint8_t b = src[p];
            if ((CHAR_CLASSES[b] & Blank) == 0) {
                if (b != '\n' || pending) {
                    if (needs_decoding(b)) return false;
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
    return true;
}

// The character after a token, the byte at `end`, in `next` (-1 at the end of
// the input). False when that byte needs decoding (and may be reported): the
// general path then scans the token again.
[[gnu::always_inline]] inline bool plain_next(const uint8_t* src, int64_t len, int64_t end, int32_t& next, int64_t& after) {
    next = -1;
    after = len;
    if (end < len) {
        const uint8_t b = src[end];
        if (needs_decoding(b)) return false;
        next = b;
        after = end + 1;
    }
    return true;
}

// Makes `next`, at `end`, the current character; the one after it starts at `after`.
[[gnu::always_inline]] inline void move_to(Scan_State& s, int64_t end, int32_t next, int64_t after) {
    s.current_rune = next;
    s.rune_offset = end;
    s.next_offset = after;
}

// The text from `start` to `end` of the source that starts at `src`.
[[gnu::always_inline]] inline std::string_view text_of(const uint8_t* src, int64_t start, int64_t end) {
    return std::string_view(reinterpret_cast<const char*>(src) + start, static_cast<size_t>(end - start));
}

// The position of `start`, on the current line.
[[gnu::always_inline]] inline Pos pos_on_line(const Scan_State& s, int64_t start) {
    return Pos{s.source_path, start, s.line_number, start - s.line_start + 1};
}

// An identifier of ASCII letters, digits and '_' from `start`, and whether it
// is a keyword; not `ok` when that takes the general path (custom keywords).
[[gnu::always_inline]] inline Fast_Literal fast_identifier(const uint8_t* src, int64_t len, int64_t start) {
#if defined(__SSE2__)
    if (start + 16 <= len) [[likely]] {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + start));
        const uint32_t ident = ascii_ident_bytes(v);
        if (ident != 0xFFFFu) [[likely]] {
            const auto size = static_cast<uint32_t>(__builtin_ctz(~ident));
            // No keyword is one byte long, so that case needs no branch of its own.
            const Token_Kind kind = keyword_kind_of_block(v, size);
            return {start + size, kind, custom_keyword_tokens.len == 0};
        }
    }
#endif
    // Keywords of long identifiers and of those near the end of the text are
    // left to the general path.
    const int64_t end = end_of_ascii_ident_run(src, start + 1, len);
    return {end, K::Ident, end - start == 1};
}

// A number from the digit at `start`. Most are plain decimal integers: a run
// of digits and separators that nothing continues.
[[gnu::always_inline]] inline Fast_Literal fast_digits(const uint8_t* src, int64_t len, int64_t start) {
    int64_t end = start + 1;
#if defined(__SSE2__)
    if (start + 16 <= len) [[likely]] {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + start));
        end = start + __builtin_ctz(~ascii_decimal_bytes(v));
    }
#endif
    while (end < len && MANTISSA_VALUES[src[end]] < 10) end++;
    if (end < len && NUMBER_CONTINUATIONS[src[end]]) [[unlikely]] return fast_number(src, len, start, false);
    return {end, K::Integer, true};
}

// An operator of two or three characters at `start`, whose first two make the
// operator `two`.
[[gnu::always_inline]] inline Fast_Literal fast_long_operator(const uint8_t* src, int64_t len, int64_t start, int8_t two) {
    const uint8_t third = start + 2 < len ? src[start + 2] : 0;
    const int8_t three = OPERATOR_TABLES.three[static_cast<size_t>(two)][FOLLOWER_CLASSES[third]];
    return {start + 2 + (three != 0), static_cast<Token_Kind>(three != 0 ? three : two), true};
}

// A comment whose "//" or "/*" is at `start`, or the general path's token when
// it needs a report. A comment keeps the semicolon flag.
Token fast_comment(Scan_State& s, const uint8_t* src, int64_t len, int64_t start, uint8_t second) {
    if (second == '/') {
        const int64_t end = fast_line_comment_end(src, len, start + 2);
        if (end < 0) return scan_general(s);
        // It ends before a line end (or the end of the input) and loses its
        // trailing carriage returns, but never becomes shorter than its "//".
        int64_t text_end = end;
        while (text_end - start > 2 && src[text_end - 1] == '\r') text_end--;
        const Pos pos = pos_on_line(s, start);
        move_to(s, end, end < len ? '\n' : -1, end < len ? end + 1 : len);
        return Token{K::Comment, text_between(s, start, text_end), pos};
    }
    // A block comment can span lines: its position is taken before the line
    // bookkeeping moves past them.
    const Fast_Block_Comment comment = fast_block_comment(src, len, start);
    int32_t next;
    int64_t after;
    if (!comment.ok || !plain_next(src, len, comment.end, next, after)) return scan_general(s);
    const Pos pos = pos_on_line(s, start);
    move_to(s, comment.end, next, after);
    if (comment.line_ends > 0) {
        s.line_start = comment.last_line_start;
        s.line_number += comment.line_ends;
    }
    return Token{K::Comment, text_between(s, start, comment.end), pos};
}

// The line end at `start` of a pending semicolon: the next line starts after
// it, and the token has the fixed text "\n".
Token fast_line_end(Scan_State& s, const uint8_t* src, int64_t len, int64_t start) {
    int32_t next;
    int64_t after;
    if (!plain_next(src, len, start + 1, next, after)) return scan_general(s);
    const Pos pos = pos_on_line(s, start);
    move_to(s, start + 1, next, after);
    s.line_start = start + 1;
    s.line_number += 1;
    s.semicolon_pending = false;
    return Token{K::Semicolon, auto_semicolon_text(), pos};
}

}  // namespace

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

Token scan(Scan_State& s) {
    // The common tokens of plain ASCII text are scanned here on a copy of the
    // position in locals, written back when the token is complete. Everything
    // else (literals and comments that need a report, raw strings, line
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
    if (!skip_fast_blanks(s, src, len, c, start)) goto general;
    {
        Token_Kind kind;
        int64_t end;  // offset after the token
        switch (fast_class(c)) {
        case Fast_Ident: {
            const Fast_Literal lit = fast_identifier(src, len, start);
            if (!lit.ok) goto general;
            kind = lit.kind;
            end = lit.end;
            break;
        }
        case Fast_Operator: {
            const uint8_t second = start + 1 < len ? src[start + 1] : 0;
            const int8_t two = OPERATOR_TABLES.two[static_cast<size_t>(c)][FOLLOWER_CLASSES[second]];
            if (two < 0) [[unlikely]] {
                if (c == '/') return fast_comment(s, src, len, start, second);
                if (c != '.') goto general;  // "#!"
                const Fast_Literal lit = fast_number(src, len, start + 1, true);  // a number written with a leading point
                if (!lit.ok) goto general;
                kind = lit.kind;
                end = lit.end;
                break;
            }
            if (c == '\n') [[unlikely]] return fast_line_end(s, src, len, start);
            // Most operators are one character: a branch here is predicted well
            // and lets the next token start before the tables are read.
            const Fast_Literal op = two != 0 ? fast_long_operator(src, len, start, two)
                                             : Fast_Literal{start + 1, static_cast<Token_Kind>(OPERATOR_TABLES.one[static_cast<size_t>(c)]), true};
            kind = op.kind;
            end = op.end;
            break;
        }
        case Fast_Digit: {
            const Fast_Literal lit = fast_digits(src, len, start);
            if (!lit.ok) goto general;
            kind = lit.kind;
            end = lit.end;
            break;
        }
        case Fast_String:
        case Fast_Rune: {
            const Fast_Literal lit = c == '"' ? fast_string(src, len, start) : fast_rune(src, len, start);
            if (!lit.ok) goto general;
            kind = lit.kind;
            end = lit.end;
            break;
        }
        default:
            goto general;
        }

        int32_t next;
        int64_t after;
        if (!plain_next(src, len, end, next, after)) goto general;
        const Token token{kind, text_of(src, start, end), pos_on_line(s, start)};
        move_to(s, end, next, after);
        if (s.scan_options.has(Scan_Option::Auto_Semicolons)) {
            s.semicolon_pending = PENDING_AFTER[s.semicolon_pending][static_cast<size_t>(kind)];
        }
        return token;
    }

general:
    return scan_general(s);
}

}  // namespace vesk_tokenizer
