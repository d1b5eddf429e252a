// The operands that start with "proc", "inline" or "no_inline": procedure
// groups, procedure types, procedure literals with their bodies, and the
// inlining requests in front of a literal or call.

#include "core/runtime/context.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/nesting.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/state_guards.h"
#include "core/vesk/parser/internal/stmt.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::Expr;
using vesk_ast::expr_of;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

// "proc{a, b, c}", the current token being the "{".
Expr* parse_proc_group(Parse_State& p, const Token& tok) {
    const Token open = expect_token(p, Token_Kind::Open_Brace);
    runtime::Dynamic_Array<Expr*> args;
    args.allocator = runtime::context().allocator;
    // Members are values, also where the group stands as a type: a missing one is reported.
    Field_Guard values(p.types_allowed, false);
    while (p.current_token.kind != Token_Kind::Close_Brace && p.current_token.kind != Token_Kind::EOF_) {
        must_allocate(runtime::append(args, parse_expr(p, false)), "parse_proc_group: out of memory");
        if (!allow_token(p, Token_Kind::Comma)) break;
    }
    const Token close = expect_token(p, Token_Kind::Close_Brace);
    if (args.empty()) error(p, tok.pos, "expected at least 1 argument in procedure group");

    auto* group = vesk_ast::new_from_positions<vesk_ast::Proc_Group>(tok.pos, end_pos(close));
    group->tok = tok;
    group->open = open.pos;
    group->args = args.slice();
    group->close = close.pos;
    return expr_of(group);
}

// A signature, then a body, "---" or nothing body-like.
Expr* parse_proc_type_or_lit(Parse_State& p, const Token& tok) {
    vesk_ast::Proc_Type* type = parse_proc_type(p, tok);
    skip_possible_newline_for_literal(p);

    Token where_token{};
    runtime::Slice<Expr*> where_clauses{};
    if (p.current_token.kind == Token_Kind::Where) {
        where_token = expect_token(p, Token_Kind::Where);
        // A "{" after a where expression is the body, not a compound literal.
        Field_Guard depth(p.expression_depth, int64_t{-1});
        Field_Guard values(p.types_allowed, false);
        where_clauses = parse_rhs_expr_list(p);
    }

    const vesk_ast::Proc_Tags tags = parse_proc_tags(p);
    type->tags = tags;

    // Only a literal keeps where clauses; a procedure type would drop them unseen.
    const auto reject_where_on_type = [&] {
        if (where_token.kind != Token_Kind::Invalid) {
            error(p, where_token.pos, "'where' clauses are not allowed on procedure types");
        }
        return expr_of(type);
    };
    if (p.types_allowed && p.expression_depth < 0) return reject_where_on_type();

    skip_possible_newline_for_literal(p);

    vesk_ast::Stmt* body = nullptr;
    if (allow_token(p, Token_Kind::Undef)) {
        if (where_token.kind != Token_Kind::Invalid) {
            error(p, where_token.pos,
                  "'where' clauses are not allowed on procedure literals without a defined body (replaced with ---");
        }
    } else if (p.current_token.kind == Token_Kind::Open_Brace) {
        // A body holds statements, even inside a type: they recover as statements do.
        Field_Guard<vesk_ast::Proc_Type*> enclosing(p.enclosing_procedure, type);
        Field_Guard statements(p.inside_type, false);
        body = vesk_ast::stmt_of(parse_body(p));
    } else if (allow_token(p, Token_Kind::Do)) {
        {
            Field_Guard<vesk_ast::Proc_Type*> enclosing(p.enclosing_procedure, type);
            Field_Guard statements(p.inside_type, false);
            body = convert_stmt_to_body(p, parse_stmt(p));
        }
        if (type->node.expr_base.pos.line != body->stmt_base.pos.line) {
            error(p, body->stmt_base.pos, "the body of a 'do' must be on the same line as the signature");
        }
    } else {
        return reject_where_on_type();
    }

    auto* lit = vesk_ast::new_from_positions<vesk_ast::Proc_Lit>(tok.pos, end_pos(p.previous_token));
    lit->type = type;
    lit->body = body;
    lit->tags = tags;
    lit->where_token = where_token;
    lit->where_clauses = where_clauses;
    return expr_of(lit);
}

}  // namespace

Expr* parse_proc_operand(Parse_State& p, bool lhs) {
    // A signature takes several times the stack of a parenthesis (field
    // lists, entries, types), so it counts as one more level of nesting.
    Nesting_Guard nesting(p);
    if (nesting.too_deep()) return skip_too_deep_expr(p);

    if (p.current_token.kind == Token_Kind::Inline || p.current_token.kind == Token_Kind::No_Inline) {
        const Token tok = advance_token(p);
        return parse_inlining_operand(p, lhs, tok);
    }
    const Token tok = expect_token(p, Token_Kind::Proc);
    if (p.current_token.kind == Token_Kind::Open_Brace) return parse_proc_group(p, tok);
    return parse_proc_type_or_lit(p, tok);
}

}  // namespace vesk_parser
