// Unary expressions: conversions, prefix operators and the implicit selector
// in front of an operand; anything else is an operand with its postfix forms.

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/ident.h"
#include "core/vesk/parser/internal/nesting.h"
#include "core/vesk/parser/internal/state_guards.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::expr_of;
using vesk_ast::new_from_pos_and_end_node;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

vesk_ast::Expr* make_unary(const Token& op, vesk_ast::Expr* operand) {
    auto* unary = new_from_pos_and_end_node<vesk_ast::Unary_Expr>(op.pos, operand);
    unary->op = op;
    unary->expr = operand;
    return expr_of(unary);
}

bool is_prefix(Token_Kind kind) {
    switch (kind) {
        case Token_Kind::Cast:
        case Token_Kind::Transmute:
        case Token_Kind::Auto_Cast:
        case Token_Kind::Not:
        case Token_Kind::Add:
        case Token_Kind::Sub:
        case Token_Kind::And:
        case Token_Kind::Xor:
        case Token_Kind::Increment:
        case Token_Kind::Decrement:
        case Token_Kind::Period:
            return true;
        default:
            return false;
    }
}

}  // namespace

vesk_ast::Expr* parse_unary_expr(Parse_State& p, bool lhs) {
    const Token_Kind kind = p.current_token.kind;
    if (!is_prefix(kind)) return parse_atom_expr(p, parse_operand(p, lhs), lhs);

    Nesting_Guard nesting(p);
    if (nesting.too_deep()) return skip_too_deep_expr(p);

    switch (kind) {
        case Token_Kind::Cast:
        case Token_Kind::Transmute: {
            const Token tok = advance_token(p);
            const Token open = expect_token(p, Token_Kind::Open_Paren);
            vesk_ast::Expr* type = parse_type(p);
            const Token close = expect_token(p, Token_Kind::Close_Paren);
            vesk_ast::Expr* operand = parse_required_unary_expr(p, lhs);
            auto* cast = new_from_pos_and_end_node<vesk_ast::Type_Cast>(tok.pos, operand);
            cast->tok = tok;
            cast->open = open.pos;
            cast->type = type;
            cast->close = close.pos;
            cast->expr = operand;
            return expr_of(cast);
        }
        case Token_Kind::Auto_Cast: {
            const Token tok = advance_token(p);
            vesk_ast::Expr* operand = parse_required_unary_expr(p, lhs);
            auto* cast = new_from_pos_and_end_node<vesk_ast::Auto_Cast>(tok.pos, operand);
            cast->op = tok;
            cast->expr = operand;
            return expr_of(cast);
        }
        case Token_Kind::Increment:
        case Token_Kind::Decrement: {
            const Token op = advance_token(p);
            error(p, op.pos, "unary '{}' operator is not supported", op.text);
            return make_unary(op, parse_required_unary_expr(p, lhs));
        }
        case Token_Kind::Period: {
            const Token dot = advance_token(p);
            vesk_ast::Ident* field = parse_ident(p);
            auto* selector = new_from_pos_and_end_node<vesk_ast::Implicit_Selector_Expr>(dot.pos, field);
            selector->field = field;
            return expr_of(selector);
        }
        default: {  // "!", "+", "-", "&", "~"
            const Token op = advance_token(p);
            return make_unary(op, parse_required_unary_expr(p, lhs));
        }
    }
}

vesk_ast::Expr* parse_required_unary_expr(Parse_State& p, bool lhs) {
    if (vesk_ast::Expr* operand = parse_unary_expr(p, lhs)) return operand;
    // Nil only in type position, with nothing consumed; but an operand is
    // wanted here, so its absence is an error there too, reported as in a value.
    Field_Guard values(p.types_allowed, false);
    return parse_atom_expr(p, nullptr, lhs);
}

}  // namespace vesk_parser
