#include "core/vesk/parser/internal/diagnostics.h"

#include <iterator>
#include <string_view>

#include "core/runtime/stderr_lines.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/parser/parser.h"

namespace vesk_parser {

namespace {

// Composes the whole line first and writes it with one call: parses on other
// threads write to the same descriptor, and separate writes would interleave.
// The line goes through the standard-error line sink, so that a test runner
// drawing its live report can place it above the report.
void write_diagnostic_line(const vesk_tokenizer::Pos& pos, std::string_view label, fmt::string_view format,
                           fmt::format_args args) {
    fmt::basic_memory_buffer<char, 1024> line;
    fmt::format_to(std::back_inserter(line), "{}({}:{}): {}", pos.file, pos.line, pos.column, label);
    fmt::vformat_to(std::back_inserter(line), format, args);
    line.push_back('\n');
    runtime::write_stderr_line(std::string_view(line.data(), line.size()));
}

}  // namespace

void default_error_handler(const vesk_tokenizer::Pos& pos, fmt::string_view format, fmt::format_args args) {
    write_diagnostic_line(pos, "", format, args);
}

void default_warning_handler(const vesk_tokenizer::Pos& pos, fmt::string_view format, fmt::format_args args) {
    write_diagnostic_line(pos, "Warning: ", format, args);
}

void verror(Parse_State& p, const vesk_tokenizer::Pos& pos, fmt::string_view format, fmt::format_args args) {
    if (p.error_hook != nullptr) p.error_hook(pos, format, args);
    if (p.current_file != nullptr) p.current_file->syntax_error_count += 1;
    p.parse_error_count += 1;
}

}  // namespace vesk_parser
