// Bodies: a braced statement list, or the single statement after "do".

#include "core/runtime/context.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/state_guards.h"
#include "core/vesk/parser/internal/stmt.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

vesk_ast::Block_Stmt* parse_body(Parse_State& p) {
    // The statements inside are at statement level, however deep the
    // surrounding expression is (a procedure literal in an argument list).
    // Ranges and membership tests allowed around the literal (a case list,
    // the expression after `in`, an if header) do not reach into its body.
    Field_Guard depth(p.expression_depth, int64_t{0});
    Field_Guard ranges(p.ranges_allowed, false);
    Field_Guard in_op(p.in_operator_allowed, false);
    const Token open = expect_token(p, Token_Kind::Open_Brace);
    const runtime::Slice<vesk_ast::Stmt*> stmts = parse_stmt_list(p);
    const Token close = expect_token(p, Token_Kind::Close_Brace);

    auto* block = vesk_ast::new_from_positions<vesk_ast::Block_Stmt>(open.pos, end_pos(close));
    block->open = open.pos;
    block->stmts = stmts;
    block->close = close.pos;
    return block;
}

vesk_ast::Stmt* convert_stmt_to_body(Parse_State& p, vesk_ast::Stmt* stmt) {
    const vesk_tokenizer::Pos pos = stmt->stmt_base.pos;
    if (vesk_ast::as<vesk_ast::Block_Stmt>(stmt) != nullptr) {
        error(p, pos, "expected a normal statement rather than a block statement");
        return stmt;
    }
    if (vesk_ast::as<vesk_ast::Empty_Stmt>(stmt) != nullptr) error(p, pos, "expected a non-empty statement");

    auto stmts = runtime::make_slice<vesk_ast::Stmt*>(1, runtime::context().allocator);
    must_allocate(stmts.error, "convert_stmt_to_body: out of memory");
    stmts.value[0] = stmt;

    auto* block = vesk_ast::new_from_pos_and_end_node<vesk_ast::Block_Stmt>(pos, stmt);
    block->open = pos;
    block->stmts = stmts.value;
    block->close = stmt->stmt_base.end;
    block->uses_do = true;
    return vesk_ast::stmt_of(block);
}

}  // namespace vesk_parser
