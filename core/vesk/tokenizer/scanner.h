#pragma once
// The scanner: turns one Vesk source text into tokens, one per `scan` call,
// with positions, optional automatic semicolons at line ends, and lexical
// errors reported through a hook and counted. It allocates nothing: token
// texts and file names are views of strings the caller keeps alive. This is
// the scanner's whole interface; internal/ holds its parts.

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

/// Prepares `s` to scan `src` from its start (a byte order mark at offset 0 is
/// skipped silently). `scan_options` is left as the caller set it.
void init(Scan_State& s, std::string_view src, std::string_view path, Diagnostic_Proc error_hook = nullptr);

/// The next token; after the end of the input, `EOF_` tokens forever.
Token scan(Scan_State& s);

}  // namespace vesk_tokenizer
