// Statement lists and block statements.

#include "core/runtime/slice.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/stmt.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_tokenizer::Token_Kind;

runtime::Slice<vesk_ast::Stmt*> parse_stmt_list(Parse_State& p) {
    runtime::Dynamic_Array<vesk_ast::Stmt*> list{};
    for (;;) {
        const Token_Kind kind = p.current_token.kind;
        if (kind == Token_Kind::Case || kind == Token_Kind::Close_Brace || kind == Token_Kind::EOF_) break;
        vesk_ast::Stmt* stmt = parse_stmt(p);
        if (vesk_ast::as<vesk_ast::Empty_Stmt>(stmt) != nullptr) continue;
        must_allocate(runtime::append(list, stmt), "parse_stmt_list: out of memory");
        const auto* expr_stmt = vesk_ast::as<vesk_ast::Expr_Stmt>(stmt);
        if (expr_stmt != nullptr && vesk_ast::as<vesk_ast::Proc_Lit>(expr_stmt->expr) != nullptr) {
            error(p, stmt->stmt_base.pos, "procedure literal evaluated but not used");
        }
    }
    return list.slice();
}

vesk_ast::Stmt* parse_block_stmt(Parse_State& p, bool file_scope_allowed) {
    skip_possible_newline_for_literal(p);
    if (!file_scope_allowed && p.enclosing_procedure == nullptr) {
        error(p, p.current_token.pos, "you cannot use a block statement in the file scope");
    }
    return vesk_ast::stmt_of(parse_body(p));
}

}  // namespace vesk_parser
