// The conditional statements `when` and `if` with their else chains and `do`
// bodies, and the two helpers that the loop and switch headers share with them.
//
// An else chain ("else if", "else when") is parsed in a loop rather than by
// recursion: a long chain is ordinary code, so it must not use up the nesting
// bound or the stack. Every link of a chain ends where the last link ends.

#include <string_view>

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/state_guards.h"
#include "core/vesk/parser/internal/stmt.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::Expr;
using vesk_ast::Stmt;
using vesk_tokenizer::Pos;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

const Pos& start_of(const Stmt* s) { return s->stmt_base.pos; }
const Pos& end_of(const Stmt* s) { return s->stmt_base.end; }

// The statement after a consumed `do`, as a body; reported when it does not
// start on `line`.
Stmt* parse_do_body(Parse_State& p, int64_t line, std::string_view message) {
    Stmt* body = convert_stmt_to_body(p, parse_stmt(p));
    if (start_of(body).line != line) error(p, start_of(body), "{}", message);
    return body;
}

// An else branch that is none of the accepted forms: reported at the current
// token, which stays unconsumed and starts the next statement.
Stmt* bad_else_branch(Parse_State& p, std::string_view message) {
    const Token tok = p.current_token;
    error(p, tok.pos, "{}", message);
    return vesk_ast::stmt_of(vesk_ast::new_from_positions<vesk_ast::Bad_Stmt>(tok.pos, end_pos(tok)));
}

// The do-body line check compares with the condition's line; without a
// condition (already reported) there is nothing to compare with.
bool do_line_differs(const Expr* cond, const Stmt* body) {
    return cond != nullptr && start_of(body).line != cond->expr_base.pos.line;
}

/// After a chain link's body: consumes an "else" and parses what follows it
/// into `link->else_stmt`. True when the else starts the next link of the
/// chain (`link_keyword` is current), false when the chain ends here.
template <class Link>
bool parse_else_branch(Parse_State& p, Link* link, Token_Kind link_keyword, bool block_at_file_scope,
                       std::string_view bad_branch_message) {
    if (p.current_token.kind != Token_Kind::Else) return false;
    const Token else_tok = expect_token(p, Token_Kind::Else);
    const Token_Kind kind = p.current_token.kind;
    if (kind == link_keyword) return true;
    if (kind == Token_Kind::Open_Brace) {
        link->else_stmt = parse_block_stmt(p, block_at_file_scope);
    } else if (kind == Token_Kind::Do) {
        advance_token(p);
        link->else_stmt = parse_do_body(p, else_tok.pos.line, "the body of a 'do' must be on the same line as 'else'");
    } else {
        link->else_stmt = bad_else_branch(p, bad_branch_message);
    }
    return false;
}

/// Every link of a chain ends where its last link ends (with its else branch, if any).
template <class Link>
Stmt* finish_chain(Link* first, Link* last) {
    const Pos end = last->else_stmt != nullptr ? end_of(last->else_stmt) : end_of(last->body);
    for (Link* l = first; l != nullptr; l = vesk_ast::as<Link>(l->else_stmt)) l->node.stmt_base.end = end;
    return vesk_ast::stmt_of(first);
}

}  // namespace

Stmt* parse_when_stmt(Parse_State& p) {
    vesk_ast::When_Stmt* first = nullptr;
    vesk_ast::When_Stmt* link = nullptr;
    for (;;) {
        const Token when_tok = expect_token(p, Token_Kind::When);
        Expr* cond = nullptr;
        {
            Field_Guard depth(p.expression_depth, int64_t{-1});
            cond = parse_expr(p, false);
        }
        if (cond == nullptr) error(p, p.current_token.pos, "expected a condition for when statement");

        Stmt* body = nullptr;
        if (allow_token(p, Token_Kind::Do)) {
            body = convert_stmt_to_body(p, parse_stmt(p));
            if (do_line_differs(cond, body)) {
                error(p, start_of(body), "the body of a 'do' must be on the same line as when statement");
            }
        } else {
            body = parse_block_stmt(p, true);
        }
        skip_possible_newline_for_literal(p);

        auto* node = vesk_ast::new_from_positions<vesk_ast::When_Stmt>(when_tok.pos, end_of(body));
        node->when_pos = when_tok.pos;
        node->cond = cond;
        node->body = body;
        if (link != nullptr) link->else_stmt = vesk_ast::stmt_of(node);
        if (first == nullptr) first = node;
        link = node;

        if (!parse_else_branch(p, node, Token_Kind::When, true, "expected when statement block statement")) break;
    }
    return finish_chain(first, link);
}

Stmt* parse_if_stmt(Parse_State& p) {
    vesk_ast::If_Stmt* first = nullptr;
    vesk_ast::If_Stmt* link = nullptr;
    for (;;) {
        const Token if_tok = expect_token(p, Token_Kind::If);
        Stmt* init = nullptr;
        Expr* cond = nullptr;
        {
            // No compound literal in the header; membership tests are operators.
            Field_Guard depth(p.expression_depth, int64_t{-1});
            Field_Guard in_op(p.in_operator_allowed, true);
            if (allow_token(p, Token_Kind::Semicolon)) {
                cond = parse_expr(p, false);
            } else {
                init = parse_simple_stmt(p, Stmt_Allow_Set{});
                if (parse_control_statement_semicolon_separator(p)) {
                    cond = parse_expr(p, false);
                } else {
                    cond = convert_stmt_to_expr(p, init, "boolean expression");
                    init = nullptr;
                }
            }
        }
        if (cond == nullptr) error(p, p.current_token.pos, "expected a condition for if statement");

        Stmt* body = nullptr;
        if (allow_token(p, Token_Kind::Do)) {
            body = convert_stmt_to_body(p, parse_stmt(p));
            if (do_line_differs(cond, body)) {
                error(p, start_of(body), "the body of a 'do' must be on the same line as the if condition");
            }
        } else {
            body = parse_block_stmt(p, false);
        }
        // Read before a line break is stepped over, whether or not an else follows.
        const Pos else_pos = p.current_token.pos;
        skip_possible_newline_for_literal(p);

        auto* node = vesk_ast::new_from_positions<vesk_ast::If_Stmt>(if_tok.pos, end_of(body));
        node->if_pos = if_tok.pos;
        node->init = init;
        node->cond = cond;
        node->body = body;
        node->else_pos = else_pos;
        if (link != nullptr) link->else_stmt = vesk_ast::stmt_of(node);
        if (first == nullptr) first = node;
        link = node;

        if (!parse_else_branch(p, node, Token_Kind::If, false, "expected if statement block statement")) break;
    }
    return finish_chain(first, link);
}

Expr* convert_stmt_to_expr(Parse_State& p, Stmt* stmt, std::string_view expected) {
    if (stmt == nullptr) return nullptr;
    if (auto* expr_stmt = vesk_ast::as<vesk_ast::Expr_Stmt>(stmt)) return expr_stmt->expr;
    error(p, start_of(stmt), "expected {}, found a simple statement", expected);
    const Token tok = p.current_token;
    return vesk_ast::expr_of(vesk_ast::new_from_positions<vesk_ast::Bad_Expr>(tok.pos, end_pos(tok)));
}

bool parse_control_statement_semicolon_separator(Parse_State& p) {
    if (peek_token(p).kind != Token_Kind::Open_Brace) return allow_token(p, Token_Kind::Semicolon);
    // Before a "{" a line break ends the header: the statement was the condition.
    if (p.current_token.text != ";") return false;
    return allow_token(p, Token_Kind::Semicolon);
}

}  // namespace vesk_parser
