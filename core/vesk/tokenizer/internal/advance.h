#pragma once
// Moving through the text one character at a time, as the general path does:
// plain ASCII inline, anything that needs decoding or reporting out of line.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/vesk/tokenizer/scanner.h"

namespace vesk_tokenizer {

/// Decodes a non-ASCII or NUL byte at `next_offset` and finishes `advance_rune`
/// (reports NUL, ill-formed UTF-8 and a late byte order mark).
void advance_rune_special(Scan_State& s, uint8_t first_byte);

/// The end-of-input step of `advance_rune`: `current_rune` becomes -1.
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

/// The text from one offset to another; offsets come from the scanner itself
/// and always lie within the source.
inline std::string_view text_between(const Scan_State& s, int64_t from, int64_t to) {
    return std::string_view(s.source.data() + from, static_cast<size_t>(to - from));
}

}  // namespace vesk_tokenizer
