// Expression lists and the simple statement: an expression list decided by
// the token after it (assignment, `in` clause, label, declaration or
// expression statement).

#include "core/runtime/context.h"
#include "core/runtime/slice.h"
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

using vesk_ast::Expr;
using vesk_ast::Stmt;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

runtime::Slice<Expr*> parse_expr_list(Parse_State& p, bool lhs) {
    runtime::Dynamic_Array<Expr*> list{};
    for (;;) {
        must_allocate(runtime::append(list, parse_expr(p, lhs)), "parse_expr_list: out of memory");
        if (p.current_token.kind != Token_Kind::Comma) break;
        advance_token(p);
    }
    return list.slice();
}

runtime::Slice<Expr*> parse_lhs_expr_list(Parse_State& p) { return parse_expr_list(p, true); }

runtime::Slice<Expr*> parse_rhs_expr_list(Parse_State& p) { return parse_expr_list(p, false); }

namespace {

vesk_ast::Assign_Stmt* new_assign_stmt(runtime::Slice<Expr*> lhs, const Token& op, runtime::Slice<Expr*> rhs) {
    auto* assign = vesk_ast::new_from_pos_and_end_node<vesk_ast::Assign_Stmt>(lhs[0]->expr_base.pos, rhs[rhs.len - 1]);
    assign->lhs = lhs;
    assign->op = op;
    assign->rhs = rhs;
    return assign;
}

// The statements a label may name take it in their `label` field; any other
// statement drops it.
void set_label(Stmt* stmt, Expr* label) {
    using vesk_ast::Any_Stmt_Tag;
    switch (stmt->derived_stmt.tag) {
        case Any_Stmt_Tag::Block_Stmt: vesk_ast::as<vesk_ast::Block_Stmt>(stmt)->label = label; break;
        case Any_Stmt_Tag::If_Stmt: vesk_ast::as<vesk_ast::If_Stmt>(stmt)->label = label; break;
        case Any_Stmt_Tag::For_Stmt: vesk_ast::as<vesk_ast::For_Stmt>(stmt)->label = label; break;
        case Any_Stmt_Tag::Range_Stmt: vesk_ast::as<vesk_ast::Range_Stmt>(stmt)->label = label; break;
        case Any_Stmt_Tag::Switch_Stmt: vesk_ast::as<vesk_ast::Switch_Stmt>(stmt)->label = label; break;
        case Any_Stmt_Tag::Type_Switch_Stmt: vesk_ast::as<vesk_ast::Type_Switch_Stmt>(stmt)->label = label; break;
        default: break;
    }
}

bool starts_labelled_stmt(Token_Kind kind) {
    return kind == Token_Kind::Open_Brace || kind == Token_Kind::If || kind == Token_Kind::For ||
           kind == Token_Kind::Switch;
}

}  // namespace

Stmt* parse_simple_stmt(Parse_State& p, Stmt_Allow_Set allow) {
    const Token start_token = p.current_token;
    // The declaration's documentation is what preceded its first token, not
    // what parsing the names may have met.
    vesk_ast::Comment_Group* docs = p.preceding_comment;

    const runtime::Slice<Expr*> lhs = parse_lhs_expr_list(p);
    const Token op = p.current_token;

    if (vesk_tokenizer::is_assignment_operator(op.kind)) {
        advance_token(p);
        const runtime::Slice<Expr*> rhs = parse_rhs_expr_list(p);
        return vesk_ast::stmt_of(new_assign_stmt(lhs, op, rhs));
    }

    if (op.kind == Token_Kind::In && allow.has(Stmt_Allow_Flag::In)) {
        allow_token(p, Token_Kind::In);
        Expr* expr = nullptr;
        {
            Field_Guard ranges(p.ranges_allowed, true);
            expr = parse_expr(p, false);
        }
        auto rhs = runtime::make_slice<Expr*>(1, runtime::context().allocator);
        must_allocate(rhs.error, "parse_simple_stmt: out of memory");
        rhs.value[0] = expr;
        return vesk_ast::stmt_of(new_assign_stmt(lhs, op, rhs.value));
    }

    if (op.kind == Token_Kind::Colon) {
        expect_token_after(p, Token_Kind::Colon, "identifier list");
        if (allow.has(Stmt_Allow_Flag::Label) && lhs.len == 1 && starts_labelled_stmt(p.current_token.kind)) {
            Stmt* stmt = parse_stmt(p);
            set_label(stmt, lhs[0]);
            return stmt;
        }
        return vesk_ast::stmt_of(parse_value_decl(p, lhs, docs));
    }

    if (lhs.len > 1) {
        error(p, op.pos, "expected 1 expression, got {}", lhs.len);
        return vesk_ast::stmt_of(vesk_ast::new_from_positions<vesk_ast::Bad_Stmt>(start_token.pos, end_pos(op)));
    }
    if (op.kind == Token_Kind::Increment || op.kind == Token_Kind::Decrement) {
        advance_token(p);
        error(p, op.pos, "postfix '{}' statement is not supported", op.text);
    }
    Expr* expr = lhs[0];
    auto* stmt = vesk_ast::new_from_positions<vesk_ast::Expr_Stmt>(expr->expr_base.pos, expr->expr_base.end);
    stmt->expr = expr;
    return &stmt->node;
}

}  // namespace vesk_parser
