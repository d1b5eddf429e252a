#include "core/vesk/tokenizer/internal/diagnostics.h"

namespace vesk_tokenizer {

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

void error_at(Scan_State& s, const Pos& pos, fmt::string_view format) {
    if (s.error_hook != nullptr) s.error_hook(pos, format, fmt::format_args());
    s.scan_error_count += 1;
}

}  // namespace vesk_tokenizer
