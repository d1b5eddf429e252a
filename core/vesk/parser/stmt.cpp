#include "core/vesk/parser/stmt.h"

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/clone.h"
#include "core/vesk/parser/diagnostics.h"
#include "core/vesk/parser/recovery.h"
#include "core/vesk/parser/token_stream.h"

namespace vesk_parser {

using vesk_tokenizer::Token;

// The statement forms land here one by one; until a form is known, its first
// token takes this path.
vesk_ast::Stmt* parse_stmt(Parse_State& p) {
    const Token tok = advance_token(p);
    error(p, tok.pos, "expected a statement, got {}", vesk_tokenizer::token_to_string(tok));
    fix_advance_to_next_stmt(p);
    return vesk_ast::stmt_of(vesk_ast::new_from_positions<vesk_ast::Bad_Stmt>(tok.pos, end_pos(tok)));
}

}  // namespace vesk_parser
