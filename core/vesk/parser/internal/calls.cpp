// Call expressions: the parenthesised argument list after a callee, with
// named arguments (`name = value`) and spread arguments (`..xs`).

#include "core/runtime/context.h"
#include "core/runtime/slice.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/ast/unwrap.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/state_guards.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::expr_of;
using vesk_ast::new_from_pos_and_end_node;
using vesk_ast::new_from_positions;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

vesk_ast::Expr* parse_call_expr(Parse_State& p, vesk_ast::Expr* operand) {
    runtime::Dynamic_Array<vesk_ast::Expr*> args;
    args.allocator = runtime::context().allocator;
    Token ellipsis{};
    // A ".." was met in an earlier argument: positional arguments may no longer follow.
    bool spread_seen = false;
    Token open{};
    Token close{};
    {
        Field_Guard depth(p.expression_depth, p.expression_depth + 1);
        open = expect_token(p, Token_Kind::Open_Paren);
        for (;;) {
            const Token_Kind kind = p.current_token.kind;
            if (kind == Token_Kind::Close_Paren || kind == Token_Kind::EOF_) break;
            if (kind == Token_Kind::Comma) {
                error(p, p.current_token.pos, "expected an expression not ,");
            } else if (kind == Token_Kind::Eq) {
                error(p, p.current_token.pos, "expected an expression not =");
            }

            bool has_spread = false;
            if (p.current_token.kind == Token_Kind::Ellipsis) {
                ellipsis = expect_token(p, Token_Kind::Ellipsis);
                has_spread = true;
            }

            vesk_ast::Expr* arg = parse_expr(p, false);
            if (p.current_token.kind == Token_Kind::Eq) {
                const Token eq = expect_token(p, Token_Kind::Eq);
                if (has_spread) {
                    error(p, ellipsis.pos, "'..' must be applied to value rather than a field name");
                }
                vesk_ast::Expr* value = parse_value(p);
                auto* named = new_from_pos_and_end_node<vesk_ast::Field_Value>(arg->expr_base.pos, value);
                named->field = arg;
                named->sep = eq.pos;
                named->value = value;
                arg = expr_of(named);
            } else if (spread_seen) {
                error(p, arg->expr_base.pos, "Positional arguments are not allowed after '..'");
            }

            must_allocate(runtime::append(args, arg), "parse_call_expr: out of memory");
            if (ellipsis.kind != Token_Kind::Invalid) spread_seen = true;
            if (!allow_token(p, Token_Kind::Comma)) break;
        }
        close = expect_closing_token_of_field_list(p, Token_Kind::Close_Paren, "argument list");
    }

    auto* call = new_from_positions<vesk_ast::Call_Expr>(operand->expr_base.pos, end_pos(close));
    call->expr = operand;
    call->open = open.pos;
    call->args = args.slice();
    call->ellipsis = ellipsis;
    call->close = close.pos;

    // `x->m(...)` calls a method through its receiver: the call is wrapped so
    // that later stages see the receiver.
    vesk_ast::Expr* callee = vesk_ast::unparen_expr(operand);
    const auto* selector = vesk_ast::as<vesk_ast::Selector_Expr>(callee);
    if (selector != nullptr && selector->op.kind == Token_Kind::Arrow_Right) {
        auto* selector_call =
            new_from_positions<vesk_ast::Selector_Call_Expr>(call->node.expr_base.pos, call->node.expr_base.end);
        selector_call->expr = callee;
        selector_call->call = call;
        return expr_of(selector_call);
    }
    return expr_of(call);
}

}  // namespace vesk_parser
