#include "core/vesk/tokenizer/internal/advance.h"

#include "core/vesk/tokenizer/internal/diagnostics.h"
#include "core/vesk/tokenizer/internal/utf8.h"

namespace vesk_tokenizer {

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

}  // namespace vesk_tokenizer
