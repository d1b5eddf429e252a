#pragma once
// Where a statement may end, the missing-semicolon report, and the
// resynchronisation of the token stream after a syntax error.

#include "core/vesk/parser/parse_state.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_ast {
struct Node;
}  // namespace vesk_ast

namespace vesk_parser {

/// A semicolon written in the source (not one inserted at a line break).
bool is_non_inserted_semicolon(const vesk_tokenizer::Token& tok);

/// Whether `node` may end without a semicolon: every node under
/// `Relaxed_Semicolons`, otherwise blocks, control statements, procedure
/// literals, package and import declarations, type declarations at file
/// scope and constants whose last value is one of those. False for nil.
bool is_semicolon_optional_for_node(const Parse_State& p, const vesk_ast::Node* node);

/// Without `Relaxed_Semicolons`: reports "expected ';', got newline" at the
/// last column before the line break that ended `node`, unless its semicolon is optional.
void expect_semicolon_newline_error(Parse_State& p, const vesk_tokenizer::Token& semicolon, const vesk_ast::Node* node);

/// Ends the statement `node` (nil allowed): consumes a semicolon, or accepts
/// the end of file, a closer or `else`, or an optional semicolon; otherwise
/// reports the missing ';', resynchronises and returns false.
bool expect_semicolon(Parse_State& p, const vesk_ast::Node* node);

/// Skips tokens up to the end of file, a semicolon or a synchronising keyword
/// (`#`, `import`, `foreign`, `package`, `when`, `if`, `for`, `switch`, `break`,
/// `continue`, `fallthrough`, `defer`, `return`, `using`), leaving it current.
/// A keyword stops the skip when it lies beyond the last stop, or at the last
/// stop at most ten more times, so a parser that never consumes it cannot loop.
void fix_advance_to_next_stmt(Parse_State& p);

}  // namespace vesk_parser
