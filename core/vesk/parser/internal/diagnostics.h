#pragma once
// Reporting from inside the parser: every syntax error goes through `error`,
// which calls the state's hook and counts the error on the current file.

#include <fmt/format.h>

#include "core/vesk/parser/parse_state.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_parser {

/// Reports one syntax error at `pos` through `error_hook` (when set) and counts
/// it on the current file and in `parse_error_count`.
void verror(Parse_State& p, const vesk_tokenizer::Pos& pos, fmt::string_view format, fmt::format_args args);

/// Checked form of `verror`: the format string is verified at compile time.
template <class... Args>
void error(Parse_State& p, const vesk_tokenizer::Pos& pos, fmt::format_string<Args...> format, const Args&... args) {
    verror(p, pos, fmt::string_view(format), fmt::format_args(fmt::make_format_args(args...)));
}

}  // namespace vesk_parser
