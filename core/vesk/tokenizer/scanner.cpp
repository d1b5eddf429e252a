// The fast path of the scanner, and its start.
//
// `scan` takes the common tokens of plain ASCII text itself, on byte offsets,
// and leaves everything else to the general path (internal/general.cpp). For
// speed it restates some rules of the general path instead of calling it:
// blanks and line ends, the ends of identifiers, plain decimal integers, and,
// in internal/fast_literals.h, strings, runes, escape sequences, numbers and
// comments that need no report. The tables it shares with the general path
// (character classes, keywords, operators, automatic semicolons) are written
// once, in internal/. The test `Scanner.FastTokensMatchTheGeneralPath` (and the
// tokenizer fuzzer) checks that both paths give the same tokens, messages and
// states from any state.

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
