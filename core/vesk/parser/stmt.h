#pragma once
// Statements: the one entry for a statement or declaration wherever one may stand.

#include "core/vesk/parser/parse_state.h"

namespace vesk_ast {
struct Stmt;
}  // namespace vesk_ast

namespace vesk_parser {

/// Parses one statement or declaration from the current token; never nil. A
/// token that starts no statement is reported ("expected a statement, got
/// <token>"), consumed, and the stream resynchronised; the result is then a
/// `Bad_Stmt` over that token.
vesk_ast::Stmt* parse_stmt(Parse_State& p);

}  // namespace vesk_parser
