#pragma once
// Positions of byte offsets and the reporting of lexical errors.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>

#include "core/vesk/tokenizer/scanner.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_tokenizer {

/// Position of an offset before the current line: its own line and column,
/// found by counting line ends back from the current line.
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

/// Reports a message without arguments at a position already computed.
void error_at(Scan_State& s, const Pos& pos, fmt::string_view format);

/// Prints a code point as its UTF-8 bytes (the "%r" of scanner messages).
struct Rune_Text {
    int32_t r = 0;
};

}  // namespace vesk_tokenizer

/// Formats a `Rune_Text` as the UTF-8 bytes of its code point (U+FFFD for a
/// value that is none), with the usual string format options.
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
