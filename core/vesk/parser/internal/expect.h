#pragma once
// The small consuming primitives of the grammar: take a token of a required
// kind (reporting when it is another, and consuming it all the same), take a
// token only if it has a kind, take an operator, and close a comma-separated list.

#include <string_view>

#include "core/vesk/parser/parse_state.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_parser {

/// Consumes and returns the current token; reports "expected '<kind>', got
/// '<token>'" at it when it is not of `kind`.
vesk_tokenizer::Token expect_token(Parse_State& p, vesk_tokenizer::Token_Kind kind);

/// Like `expect_token`, naming the construct: "expected '<kind>' after <context>, got '<token>'".
vesk_tokenizer::Token expect_token_after(Parse_State& p, vesk_tokenizer::Token_Kind kind, std::string_view context);

/// Consumes and returns the current token; reports "expected an operator, got
/// '<token>'" unless it is an operator, `when`, `if` or `or_else`.
vesk_tokenizer::Token expect_operator(Parse_State& p);

/// Consumes the current token only when it has `kind`; says whether it did.
bool allow_token(Parse_State& p, vesk_tokenizer::Token_Kind kind);

/// `tok`'s position with the column of the last byte of its line.
vesk_tokenizer::Pos end_of_line_pos(const Parse_State& p, const vesk_tokenizer::Token& tok);

/// Closes a list whose closer is `close`: a written ';' before it is reported
/// as a missing comma; any other stray token is reported once, then skipped up
/// to the closer, which is returned and left current.
vesk_tokenizer::Token expect_closing_token_of_field_list(Parse_State& p, vesk_tokenizer::Token_Kind close,
                                                         std::string_view context);

/// `expect_closing_token_of_field_list` with `}` and "field list".
vesk_tokenizer::Token expect_closing_brace_of_field_list(Parse_State& p);

/// Closes a parameter list: a written ';' is reported as a missing comma, the
/// first stray token as "expected ')' after parameter list, got '<token>'", the
/// rest are skipped silently, and the ')' found is consumed.
vesk_tokenizer::Token expect_closing_parentheses_of_field_list(Parse_State& p);

}  // namespace vesk_parser
