// Selection: `switch` in its value and type forms, and its case clauses.

#include "core/runtime/context.h"
#include "core/runtime/slice.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/ident.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/state_guards.h"
#include "core/vesk/parser/internal/stmt.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::Expr;
using vesk_ast::Stmt;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

// A one-entry expression list from the context allocator.
runtime::Slice<Expr*> list_of(Expr* e) {
    auto list = runtime::make_slice<Expr*>(1, runtime::context().allocator);
    must_allocate(list.error, "parse_switch_stmt: out of memory");
    list.value[0] = e;
    return list.value;
}

// "switch in expr": the tag binds the switched value to the blank name.
Stmt* parse_bare_type_switch_tag(Parse_State& p, const Token& switch_tok) {
    const Token in_tok = advance_token(p);
    Expr* expr = parse_expr(p, true);
    auto* tag = vesk_ast::new_from_pos_and_end_node<vesk_ast::Assign_Stmt>(switch_tok.pos, expr);
    tag->lhs = list_of(vesk_ast::expr_of(new_blank_ident(p, switch_tok.pos)));
    tag->op = in_tok;
    tag->rhs = list_of(expr);
    return vesk_ast::stmt_of(tag);
}

bool is_in_clause(const Stmt* stmt) {
    const auto* assign = vesk_ast::as<vesk_ast::Assign_Stmt>(stmt);
    return assign != nullptr && assign->op.kind == Token_Kind::In;
}

}  // namespace

Stmt* parse_switch_stmt(Parse_State& p) {
    const Token switch_tok = expect_token(p, Token_Kind::Switch);
    Stmt* init = nullptr;
    Stmt* tag = nullptr;
    bool type_switch = false;
    if (p.current_token.kind != Token_Kind::Open_Brace) {
        Field_Guard depth(p.expression_depth, int64_t{-1});
        // `in` must reach the simple statement as the type-switch clause, also
        // in a procedure literal inside a header or case list that allows it as an operator.
        Field_Guard in_op(p.in_operator_allowed, false);
        if (p.current_token.kind == Token_Kind::In) {
            tag = parse_bare_type_switch_tag(p, switch_tok);
            type_switch = true;
        } else {
            tag = parse_simple_stmt(p, Stmt_Allow_Set{Stmt_Allow_Flag::In});
            if (is_in_clause(tag)) {
                type_switch = true;
            } else if (parse_control_statement_semicolon_separator(p)) {
                // An init statement is never followed by a type-switch clause.
                init = tag;
                tag = nullptr;
                if (p.current_token.kind != Token_Kind::Open_Brace) tag = parse_simple_stmt(p, Stmt_Allow_Set{});
            }
        }
    }
    skip_possible_newline(p);

    const Token open = expect_token(p, Token_Kind::Open_Brace);
    runtime::Dynamic_Array<Stmt*> clauses{};
    while (p.current_token.kind == Token_Kind::Case) {
        must_allocate(runtime::append(clauses, vesk_ast::stmt_of(parse_case_clause(p, type_switch))),
                      "parse_switch_stmt: out of memory");
    }
    const Token close = expect_token(p, Token_Kind::Close_Brace);

    auto* body = vesk_ast::new_from_positions<vesk_ast::Block_Stmt>(open.pos, end_pos(close));
    body->open = open.pos;
    body->stmts = clauses.slice();
    body->close = close.pos;

    if (type_switch) {
        auto* node = vesk_ast::new_from_pos_and_end_node<vesk_ast::Type_Switch_Stmt>(switch_tok.pos, body);
        node->switch_pos = switch_tok.pos;
        node->tag = tag;
        node->body = vesk_ast::stmt_of(body);
        return vesk_ast::stmt_of(node);
    }
    auto* node = vesk_ast::new_from_pos_and_end_node<vesk_ast::Switch_Stmt>(switch_tok.pos, body);
    node->switch_pos = switch_tok.pos;
    node->init = init;
    node->cond = convert_stmt_to_expr(p, tag, "switch expression");
    node->body = vesk_ast::stmt_of(body);
    return vesk_ast::stmt_of(node);
}

vesk_ast::Case_Clause* parse_case_clause(Parse_State& p, bool in_type_switch) {
    const Token case_tok = expect_token(p, Token_Kind::Case);
    runtime::Slice<Expr*> list{};
    if (p.current_token.kind != Token_Kind::Colon) {
        // The cases of a type switch are types: no ranges, no membership tests.
        Field_Guard ranges(p.ranges_allowed, !in_type_switch);
        Field_Guard in_op(p.in_operator_allowed, !in_type_switch);
        list = parse_rhs_expr_list(p);
    }
    const Token terminator = expect_token(p, Token_Kind::Colon);
    const runtime::Slice<Stmt*> body = parse_stmt_list(p);

    auto* clause = vesk_ast::new_from_positions<vesk_ast::Case_Clause>(case_tok.pos, end_pos(p.previous_token));
    clause->case_pos = case_tok.pos;
    clause->list = list;
    clause->terminator = terminator;
    clause->body = body;
    return clause;
}

}  // namespace vesk_parser
