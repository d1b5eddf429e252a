#pragma once
// Statements: the one entry for a statement or declaration wherever one may
// stand, the statement list of a body or case clause, and block statements.

#include "core/runtime/slice.h"
#include "core/vesk/parser/parse_state.h"

namespace vesk_ast {
struct Stmt;
}  // namespace vesk_ast

namespace vesk_parser {

/// Parses one statement or declaration from the current token, choosing the
/// form by that token alone; never nil. A token that starts no statement is
/// reported ("expected a statement, got <token>"), consumed, and the stream
/// resynchronised; the result is then a `Bad_Stmt` over that token.
vesk_ast::Stmt* parse_stmt(Parse_State& p);

/// The dispatcher's path for a token that starts no statement: reported as
/// "expected a statement, got <token>", consumed, and the stream
/// resynchronised; a `Bad_Stmt` over the token.
vesk_ast::Stmt* parse_unknown_stmt(Parse_State& p);

/// The statements up to the next `case`, `}` or end of file, which stays
/// current. Empty statements are dropped.
runtime::Slice<vesk_ast::Stmt*> parse_stmt_list(Parse_State& p);

/// A braced block standing as a statement (a `Block_Stmt`). Outside a
/// procedure it is reported unless `file_scope_allowed` (the branches of `when`).
vesk_ast::Stmt* parse_block_stmt(Parse_State& p, bool file_scope_allowed);

}  // namespace vesk_parser
