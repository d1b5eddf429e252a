#include "core/vesk/tokenizer/internal/general.h"

#include <cstddef>
#include <cstdint>

#include "core/vesk/tokenizer/internal/advance.h"
#include "core/vesk/tokenizer/internal/char_classes.h"
#include "core/vesk/tokenizer/internal/diagnostics.h"
#include "core/vesk/tokenizer/internal/keywords.h"
#include "core/vesk/tokenizer/internal/literals.h"
#include "core/vesk/tokenizer/internal/operators.h"
#include "core/vesk/tokenizer/internal/runs.h"
#include "core/vesk/tokenizer/internal/semicolons.h"

namespace vesk_tokenizer {
namespace {

using K = Token_Kind;

// ---- Blanks, identifiers and comments ----------------------------------------------
//
// Runs of plain ASCII bytes are taken in one step rather than through
// `advance_rune`, with the same result: they need no decoding, report nothing
// and (line ends aside) keep the line bookkeeping.

[[gnu::always_inline]] inline void skip_blanks(Scan_State& s) {
    // The same steps as advancing one character at a time, on local copies:
    // blanks and line ends are single ASCII bytes.
    const uint8_t skipped = s.semicolon_pending ? Blank : (Blank | Line_End);
    const int32_t first = s.current_rune;
    if (first < 0 || first >= 0x80 || (CHAR_CLASSES[static_cast<size_t>(first)] & skipped) == 0) return;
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
        if ((CHAR_CLASSES[b] & skipped) == 0) {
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

// Moves over the run of comment text of class `cls` (`Line_Text` or
// `Block_Text`) that follows the current character in one step, leaving the
// last byte of the run current (the caller's loop then advances past it as
// usual). The current character must not be a line end.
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

// ---- Operators -----------------------------------------------------------------------

// The class of a character as the follower of an operator's first.
inline size_t follower_of(int32_t r) { return static_cast<uint32_t>(r) < 0x80 ? FOLLOWER_CLASSES[static_cast<size_t>(r)] : 0; }

// An operator or punctuation from the current character, by longest match in
// the operator tables; what starts like one but is a comment ("//", "/*",
// "#!") or a number (".5") is scanned as such, with its text set.
Token_Kind scan_operator(Scan_State& s, std::string_view& text) {
    const auto c = static_cast<size_t>(s.current_rune);
    advance_rune(s);
    const int8_t two = OPERATOR_TABLES.two[c][follower_of(s.current_rune)];
    if (two == NOT_AN_OPERATOR) {
        if (c == '.') {
            const Number_Result n = scan_number(s, true);
            text = n.text;
            return n.kind;
        }
        text = scan_comment(s);
        return K::Comment;
    }
    if (two == 0) return static_cast<Token_Kind>(OPERATOR_TABLES.one[c]);
    advance_rune(s);
    const int8_t three = OPERATOR_TABLES.three[static_cast<size_t>(two)][follower_of(s.current_rune)];
    if (three == 0) return static_cast<Token_Kind>(two);
    advance_rune(s);
    return static_cast<Token_Kind>(three);
}

}  // namespace

void skip_whitespace(Scan_State& s) { skip_blanks(s); }

std::string_view scan_identifier(Scan_State& s) { return take_identifier(s); }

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
        // The token is assembled in locals and built once at the end. The
        // start is on the current line, so its position is the line and the
        // distance from its start.
        const int64_t line = s.line_number;
        const int64_t column = start - s.line_start + 1;
        Token_Kind kind = K::Invalid;
        std::string_view text;
        const int32_t c = s.current_rune;

        // One dispatch on the first character. Identifiers, numbers and
        // operators start at it; every other case first moves past it.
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
                text = auto_semicolon_text();
            }
            break;
        case '\n':
            advance_rune(s);
            s.semicolon_pending = false;
            kind = K::Semicolon;
            text = auto_semicolon_text();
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
        default:
            if (c >= 0 && c < 0x80 && OPERATOR_TABLES.one[static_cast<size_t>(c)] != 0) {
                kind = scan_operator(s, text);
                break;
            }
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
