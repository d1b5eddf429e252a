// Loops: every form of `for` (none, condition, init; cond; post, and the
// range forms with `in`) and the unrolled loop of `inline for` / "#unroll for".

#include <string_view>

#include "core/runtime/slice.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/ident.h"
#include "core/vesk/parser/internal/recovery.h"
#include "core/vesk/parser/internal/state_guards.h"
#include "core/vesk/parser/internal/stmt.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::Expr;
using vesk_ast::Stmt;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

constexpr std::string_view DO_LINE_MESSAGE = "the body of a 'do' must be on the same line as the 'for' token";

bool at_body_start(const Parse_State& p) {
    return p.current_token.kind == Token_Kind::Open_Brace || p.current_token.kind == Token_Kind::Do;
}

// The statement after a consumed `do`, as a body, reported unless it starts
// on the line of the loop's `for`.
Stmt* parse_for_do_body(Parse_State& p, const Token& for_tok) {
    Stmt* body = convert_stmt_to_body(p, parse_stmt(p));
    if (body->stmt_base.pos.line != for_tok.pos.line) error(p, body->stmt_base.pos, "{}", DO_LINE_MESSAGE);
    return body;
}

// The `in` clause a header statement is, or nil.
vesk_ast::Assign_Stmt* as_in_clause(Stmt* stmt) {
    auto* assign = vesk_ast::as<vesk_ast::Assign_Stmt>(stmt);
    return assign != nullptr && assign->op.kind == Token_Kind::In ? assign : nullptr;
}

// "for in expr body": a range loop without values.
Stmt* parse_bare_range_stmt(Parse_State& p, const Token& for_tok) {
    const Token in_tok = advance_token(p);
    Expr* expr = nullptr;
    {
        Field_Guard depth(p.expression_depth, int64_t{-1});
        Field_Guard ranges(p.ranges_allowed, true);
        expr = parse_expr(p, false);
    }
    // The header's depth is given back before the body, as in every other
    // form, so that a `do` statement is parsed at statement level.
    Stmt* body = allow_token(p, Token_Kind::Do) ? parse_for_do_body(p, for_tok) : vesk_ast::stmt_of(parse_body(p));

    auto* range = vesk_ast::new_from_pos_and_end_node<vesk_ast::Range_Stmt>(for_tok.pos, body);
    range->for_pos = for_tok.pos;
    range->in_pos = in_tok.pos;
    range->expr = expr;
    range->body = body;
    return vesk_ast::stmt_of(range);
}

}  // namespace

Stmt* parse_for_stmt(Parse_State& p) {
    if (p.enclosing_procedure == nullptr) {
        error(p, p.current_token.pos, "you cannot use a for statement in the file scope");
    }
    const Token for_tok = expect_token(p, Token_Kind::For);
    if (p.current_token.kind == Token_Kind::In) return parse_bare_range_stmt(p, for_tok);

    Stmt* init = nullptr;
    Stmt* cond = nullptr;
    Stmt* post = nullptr;
    vesk_ast::Assign_Stmt* in_clause = nullptr;
    if (!at_body_start(p)) {
        Field_Guard depth(p.expression_depth, int64_t{-1});
        // `in` must reach the simple statement as the range clause, also in a
        // procedure literal written inside an if header, which allows it as an operator.
        Field_Guard in_op(p.in_operator_allowed, false);
        if (p.current_token.kind != Token_Kind::Semicolon) {
            cond = parse_simple_stmt(p, Stmt_Allow_Set{Stmt_Allow_Flag::In});
            in_clause = as_in_clause(cond);
        }
        if (in_clause == nullptr && parse_control_statement_semicolon_separator(p)) {
            init = cond;
            cond = nullptr;
            const Token tok = p.current_token;
            if (at_body_start(p)) {
                error(p, tok.pos, "Expected ';', followed by a condition expression and post statement, got {}",
                      vesk_tokenizer::tokens[static_cast<size_t>(tok.kind)]);
            } else {
                if (p.current_token.kind != Token_Kind::Semicolon) cond = parse_simple_stmt(p, Stmt_Allow_Set{});
                if (p.current_token.text == ";") {
                    expect_semicolon(p, nullptr);
                } else {
                    error(p, p.current_token.pos, "Expected ';', got {}", vesk_tokenizer::token_to_string(p.current_token));
                }
                if (!at_body_start(p)) post = parse_simple_stmt(p, Stmt_Allow_Set{});
            }
        }
    }

    Stmt* body = nullptr;
    if (allow_token(p, Token_Kind::Do)) {
        body = parse_for_do_body(p, for_tok);
    } else {
        // A "{" on the line after the header is accepted in every mode.
        allow_token(p, Token_Kind::Semicolon);
        body = vesk_ast::stmt_of(parse_body(p));
    }

    if (in_clause != nullptr) {
        auto* range = vesk_ast::new_from_pos_and_end_node<vesk_ast::Range_Stmt>(for_tok.pos, body);
        range->for_pos = for_tok.pos;
        range->vals = in_clause->lhs;
        range->in_pos = in_clause->op.pos;
        range->expr = in_clause->rhs[0];
        range->body = body;
        return vesk_ast::stmt_of(range);
    }

    auto* loop = vesk_ast::new_from_pos_and_end_node<vesk_ast::For_Stmt>(for_tok.pos, body);
    loop->for_pos = for_tok.pos;
    loop->init = init;
    loop->cond = convert_stmt_to_expr(p, cond, "boolean expression");
    loop->post = post;
    loop->body = body;
    return vesk_ast::stmt_of(loop);
}

Stmt* parse_unrolled_for_loop(Parse_State& p, Token introducer) {
    const Token for_tok = expect_token(p, Token_Kind::For);
    Expr* val0 = nullptr;
    Expr* val1 = nullptr;
    bool bad_names = false;
    if (p.current_token.kind != Token_Kind::In) {
        const runtime::Slice<Expr*> names = parse_ident_list(p, false);
        if (names.len == 1 || names.len == 2) {
            val0 = names[0];
            if (names.len == 2) val1 = names[1];
        } else {
            error(p, for_tok.pos, "expected either 1 or 2 identifiers");
            bad_names = true;
        }
    }
    const Token in_tok = expect_token(p, Token_Kind::In);
    Expr* expr = nullptr;
    {
        Field_Guard ranges(p.ranges_allowed, true);
        Field_Guard depth(p.expression_depth, int64_t{-1});
        expr = parse_expr(p, false);
    }
    Stmt* body = allow_token(p, Token_Kind::Do) ? parse_for_do_body(p, for_tok) : parse_block_stmt(p, false);

    if (bad_names) {
        return vesk_ast::stmt_of(
            vesk_ast::new_from_positions<vesk_ast::Bad_Stmt>(introducer.pos, end_pos(p.previous_token)));
    }
    auto* loop = vesk_ast::new_from_pos_and_end_node<vesk_ast::Inline_Range_Stmt>(introducer.pos, body);
    loop->inline_pos = introducer.pos;
    loop->for_pos = for_tok.pos;
    loop->val0 = val0;
    loop->val1 = val1;
    loop->in_pos = in_tok.pos;
    loop->expr = expr;
    loop->body = body;
    return vesk_ast::stmt_of(loop);
}

}  // namespace vesk_parser
