#pragma once
// Pieces of the file driver that the statement lists share.

#include "core/vesk/parser/parse_state.h"

namespace vesk_ast {
struct File;
struct Stmt;
}  // namespace vesk_ast

namespace vesk_parser {

/// Adds a parsed top-level statement to `file->decls`: nil and empty
/// statements are dropped; a statement that is only a procedure literal is
/// kept and reported as "procedure literal evaluated but not used".
void keep_top_level_stmt(Parse_State& p, vesk_ast::File* file, vesk_ast::Stmt* stmt);

}  // namespace vesk_parser
