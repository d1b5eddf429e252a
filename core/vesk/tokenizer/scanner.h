#pragma once
// The scanner: turns one Vesk source text into tokens, one per `scan` call,
// with positions, optional automatic semicolons at line ends, and lexical
// errors reported through a hook and counted. It allocates nothing: token
// texts and file names are views of strings the caller keeps alive.

#include <fmt/format.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "core/vesk/tokenizer/token.h"

namespace vesk_tokenizer {

/// Receives every diagnostic of the scanner (and of the parser): where, and a
/// libfmt format string with its arguments.
using Diagnostic_Proc = void (*)(const Pos& pos, fmt::string_view format, fmt::format_args args);

/// Mode bits of a scanner, set by its user.
enum class Scan_Option : uint32_t {
    Auto_Semicolons = 0,  ///< turn line ends after certain tokens into `Semicolon` tokens
};

/// 32-bit set of `Scan_Option`, bit n for value n.
struct Scan_Options {
    uint32_t bits = 0;

    constexpr Scan_Options() = default;
    constexpr Scan_Options(std::initializer_list<Scan_Option> opts) {
        for (Scan_Option o : opts) bits |= 1u << static_cast<unsigned>(o);
    }
    constexpr bool has(Scan_Option o) const { return (bits >> static_cast<unsigned>(o)) & 1u; }
    friend constexpr bool operator==(Scan_Options, Scan_Options) = default;
};

/// The whole scanning position. Plain data: the parser copies it for
/// look-ahead and restores the copy, so a copy must capture everything.
struct Scan_State {
    std::string_view source_path;     ///< copied into the `file` of every position
    std::string_view source;          ///< the text; every token text is a view into it
    Diagnostic_Proc error_hook = nullptr;  ///< may be nil: errors are then only counted
    Scan_Options scan_options{};      ///< set by the caller; `init` keeps it
    int32_t current_rune = ' ';       ///< character under examination; -1 at the end
    int64_t rune_offset = 0;          ///< byte offset of `current_rune`
    int64_t next_offset = 0;          ///< byte offset where the next character begins
    int64_t line_start = 0;           ///< offset of the first byte of the current line
    int64_t line_number = 0;          ///< current line from 1 (0 for an empty source)
    bool semicolon_pending = false;   ///< the next line end or end of input yields a `Semicolon`
    int64_t scan_error_count = 0;     ///< lexical errors reported, hook or not
};
static_assert(std::is_trivially_copyable_v<Scan_State>, "the parser copies the scanner for look-ahead");

/// Prints a code point as its UTF-8 bytes (the "%r" of scanner messages).
struct Rune_Text {
    int32_t r = 0;
};

/// Prepares `s` to scan `src` from its start (a byte order mark at offset 0 is
/// skipped silently). `scan_options` is left as the caller set it.
void init(Scan_State& s, std::string_view src, std::string_view path, Diagnostic_Proc error_hook = nullptr);

/// The next token; after the end of the input, `EOF_` tokens forever.
Token scan(Scan_State& s);

/// The same token as `scan`, taking every kind of token through the general
/// path (`scan` handles plain ASCII tokens itself and hands the rest here).
/// Internal; tests compare the two.
Token scan_general(Scan_State& s);

/// Position of an offset before the current line: its own line and column,
/// found by counting line ends back from the current line. Internal.
Pos offset_to_pos_before_line(const Scan_State& s, int64_t offset);

/// Position of a byte offset. Offsets on an earlier line than the current one
/// (a block comment or raw string that spans lines) get their own line and
/// column, not a column counted from the current line's start.
inline Pos offset_to_pos(const Scan_State& s, int64_t offset) {
    if (offset >= s.line_start) [[likely]] return Pos{s.source_path, offset, s.line_number, offset - s.line_start + 1};
    return offset_to_pos_before_line(s, offset);
}

/// Reports a lexical error at `offset` through the hook (when set) and counts it.
void error(Scan_State& s, int64_t offset, fmt::string_view format, fmt::format_args args);

/// Checked form of `error`: the format string is verified at compile time.
template <class... Args>
void error(Scan_State& s, int64_t offset, fmt::format_string<Args...> format, const Args&... args) {
    error(s, offset, fmt::string_view(format), fmt::format_args(fmt::make_format_args(args...)));
}

/// Decodes a non-ASCII or NUL byte at `next_offset` and finishes `advance_rune`
/// (reports NUL, ill-formed UTF-8 and a late byte order mark). Internal.
void advance_rune_special(Scan_State& s, uint8_t first_byte);

/// The end-of-input step of `advance_rune`: `current_rune` becomes -1. Internal.
void advance_rune_at_end(Scan_State& s);

/// Moves to the next character; line bookkeeping changes when a newline is
/// left, not when it is reached.
inline void advance_rune(Scan_State& s) {
    if (s.next_offset < static_cast<int64_t>(s.source.size())) [[likely]] {
        s.rune_offset = s.next_offset;
        if (s.current_rune == '\n') {
            s.line_start = s.rune_offset;
            s.line_number += 1;
        }
        const auto b = static_cast<uint8_t>(s.source[static_cast<size_t>(s.next_offset)]);
        if (b != 0 && b < 0x80) [[likely]] {
            s.current_rune = b;
            s.next_offset += 1;
            return;
        }
        advance_rune_special(s, b);
        return;
    }
    advance_rune_at_end(s);
}

/// The source byte at `next_offset` + `offset`, or 0 at or past the end.
inline uint8_t peek_byte(const Scan_State& s, int64_t offset = 0) {
    const int64_t at = s.next_offset + offset;
    if (at < 0 || at >= static_cast<int64_t>(s.source.size())) return 0;
    return static_cast<uint8_t>(s.source[static_cast<size_t>(at)]);
}

/// Skips blanks, tabs, carriage returns, and newlines while no semicolon is pending.
void skip_whitespace(Scan_State& s);

/// Letters of identifiers: '_', ASCII and Latin-1 letters, and the Unicode
/// letters of the Basic Multilingual Plane.
bool is_letter(int32_t r);

/// ASCII decimal digits only.
inline bool is_digit(int32_t r) { return r >= '0' && r <= '9'; }

/// A comment; entered with its first character consumed and the second current.
std::string_view scan_comment(Scan_State& s);

/// The run of letters and digits from the current letter.
std::string_view scan_identifier(Scan_State& s);

/// An interpreted string; entered with the opening '"' consumed.
std::string_view scan_string(Scan_State& s);

/// A raw string; entered with the opening '`' consumed.
std::string_view scan_raw_string(Scan_State& s);

/// A rune literal; entered with the opening '\'' consumed.
std::string_view scan_rune(Scan_State& s);

/// Checks and consumes one escape sequence (the backslash already consumed);
/// true when it is valid.
bool scan_escape(Scan_State& s);

/// Value of a hexadecimal digit; 16 for any other character.
constexpr int32_t digit_val(int32_t r) {
    if (r >= '0' && r <= '9') return r - '0';
    if (r >= 'a' && r <= 'f') return r - 'a' + 10;
    if (r >= 'A' && r <= 'F') return r - 'A' + 10;
    return 16;
}

/// Kind and text of a numeric literal.
struct Number_Result {
    Token_Kind kind = Token_Kind::Integer;
    std::string_view text;
};

/// A numeric literal from the current digit, or, with `seen_decimal_point`,
/// from the digit after an already consumed leading '.'.
Number_Result scan_number(Scan_State& s, bool seen_decimal_point);

}  // namespace vesk_tokenizer

/// Formats a `Rune_Text` as the UTF-8 bytes of its code point (U+FFFD for a
/// value that is none), with the usual string specifications.
template <>
struct fmt::formatter<vesk_tokenizer::Rune_Text> : fmt::formatter<fmt::string_view> {
    template <class Ctx>
    auto format(vesk_tokenizer::Rune_Text rt, Ctx& ctx) const {
        char buf[4];
        auto r = static_cast<uint32_t>(rt.r);
        if (r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) r = 0xFFFD;
        size_t n;
        if (r < 0x80) {
            buf[0] = static_cast<char>(r);
            n = 1;
        } else if (r < 0x800) {
            buf[0] = static_cast<char>(0xC0 | (r >> 6));
            buf[1] = static_cast<char>(0x80 | (r & 0x3F));
            n = 2;
        } else if (r < 0x10000) {
            buf[0] = static_cast<char>(0xE0 | (r >> 12));
            buf[1] = static_cast<char>(0x80 | ((r >> 6) & 0x3F));
            buf[2] = static_cast<char>(0x80 | (r & 0x3F));
            n = 3;
        } else {
            buf[0] = static_cast<char>(0xF0 | (r >> 18));
            buf[1] = static_cast<char>(0x80 | ((r >> 12) & 0x3F));
            buf[2] = static_cast<char>(0x80 | ((r >> 6) & 0x3F));
            buf[3] = static_cast<char>(0x80 | (r & 0x3F));
            n = 4;
        }
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(buf, n), ctx);
    }
};
