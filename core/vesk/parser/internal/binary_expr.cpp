// Binary expressions by precedence climbing, with the conditional forms
// (c ? x : y, x if c else y, x when c else y) and x or_else y at the lowest level.

#include <array>
#include <cstddef>

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/nesting.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::expr_of;
using vesk_ast::new_from_positions;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

// Levels of the operators whose level does not depend on the state; every
// other kind is 0. Ranges (2) and `in`/`not_in` (6) are decided in `token_precedence`.
constexpr std::array<int8_t, vesk_tokenizer::TOKEN_KIND_COUNT> FIXED_LEVELS = [] {
    std::array<int8_t, vesk_tokenizer::TOKEN_KIND_COUNT> levels{};
    auto set = [&levels](int8_t level, std::initializer_list<Token_Kind> kinds) {
        for (Token_Kind k : kinds) levels[static_cast<size_t>(k)] = level;
    };
    set(1, {Token_Kind::Question, Token_Kind::If, Token_Kind::When, Token_Kind::Or_Else});
    set(3, {Token_Kind::Cmp_Or});
    set(4, {Token_Kind::Cmp_And});
    set(5, {Token_Kind::Cmp_Eq, Token_Kind::Not_Eq, Token_Kind::Lt, Token_Kind::Gt, Token_Kind::Lt_Eq,
            Token_Kind::Gt_Eq});
    set(6, {Token_Kind::Add, Token_Kind::Sub, Token_Kind::Or, Token_Kind::Xor});
    set(7, {Token_Kind::Mul, Token_Kind::Quo, Token_Kind::Mod, Token_Kind::Mod_Mod, Token_Kind::And,
            Token_Kind::And_Not, Token_Kind::Shl, Token_Kind::Shr});
    return levels;
}();

// The node of a conditional form: its start is the start of the left operand,
// its end the end of the last token consumed.
template <class Ternary>
vesk_ast::Expr* make_conditional(Parse_State& p, vesk_ast::Expr* start, vesk_ast::Expr* x, const Token& op1,
                                 vesk_ast::Expr* cond, const Token& op2, vesk_ast::Expr* y) {
    auto* node = new_from_positions<Ternary>(start->expr_base.pos, end_pos(p.previous_token));
    node->x = x;
    node->op1 = op1;
    node->cond = cond;
    node->op2 = op2;
    node->y = y;
    return expr_of(node);
}

}  // namespace

int64_t token_precedence(const Parse_State& p, Token_Kind kind) {
    switch (kind) {
        case Token_Kind::Ellipsis:
        case Token_Kind::Range_Half:
        case Token_Kind::Range_Full:
            return p.ranges_allowed ? 2 : 0;
        case Token_Kind::In:
        case Token_Kind::Not_In:
            return p.expression_depth < 0 && !p.in_operator_allowed ? 0 : 6;
        default: {
            const auto index = static_cast<size_t>(kind);
            return index < FIXED_LEVELS.size() ? FIXED_LEVELS[index] : 0;
        }
    }
}

vesk_ast::Expr* parse_expr(Parse_State& p, bool lhs) {
    Nesting_Guard nesting(p);
    if (nesting.too_deep()) return skip_too_deep_expr(p);
    return parse_binary_expr(p, lhs, 1);
}

vesk_ast::Expr* parse_binary_expr(Parse_State& p, bool lhs, int64_t min_precedence) {
    // An expression is always wanted where this is called, also inside a type
    // (an array length, an index, a call argument, an operator's operand): a
    // missing one is reported there as anywhere else. Only a type itself may
    // be absent, and types are parsed by `parse_type_or_ident`, not here.
    vesk_ast::Expr* left = parse_required_unary_expr(p, lhs);

    for (int64_t level = token_precedence(p, p.current_token.kind); level >= min_precedence; level -= 1) {
        for (;;) {
            const Token op = p.current_token;
            if (token_precedence(p, op.kind) != level) break;
            // A conditional suffix starts on the line of the left operand's
            // last token; on a later line the "if" or "when" is a statement's.
            if ((op.kind == Token_Kind::If || op.kind == Token_Kind::When) &&
                p.previous_token.pos.line < op.pos.line) {
                break;
            }
            expect_operator(p);

            switch (op.kind) {
                case Token_Kind::Question: {
                    vesk_ast::Expr* x = parse_expr(p, lhs);
                    const Token colon = expect_token(p, Token_Kind::Colon);
                    vesk_ast::Expr* y = parse_expr(p, lhs);
                    left = make_conditional<vesk_ast::Ternary_If_Expr>(p, left, x, op, left, colon, y);
                    break;
                }
                case Token_Kind::If:
                case Token_Kind::When: {
                    vesk_ast::Expr* cond = parse_expr(p, lhs);
                    const Token else_tok = expect_token(p, Token_Kind::Else);
                    vesk_ast::Expr* y = parse_expr(p, lhs);
                    left = op.kind == Token_Kind::If
                               ? make_conditional<vesk_ast::Ternary_If_Expr>(p, left, left, op, cond, else_tok, y)
                               : make_conditional<vesk_ast::Ternary_When_Expr>(p, left, left, op, cond, else_tok, y);
                    break;
                }
                case Token_Kind::Or_Else: {
                    vesk_ast::Expr* y = parse_expr(p, lhs);
                    auto* or_else = new_from_positions<vesk_ast::Or_Else_Expr>(left->expr_base.pos,
                                                                                end_pos(p.previous_token));
                    or_else->x = left;
                    or_else->token = op;
                    or_else->y = y;
                    left = expr_of(or_else);
                    break;
                }
                default: {
                    vesk_ast::Expr* right = parse_binary_expr(p, false, level + 1);
                    auto* binary = new_from_positions<vesk_ast::Binary_Expr>(left->expr_base.pos,
                                                                              end_pos(p.previous_token));
                    binary->left = left;
                    binary->op = op;
                    binary->right = right;
                    left = expr_of(binary);
                    break;
                }
            }
        }
    }
    return left;
}

}  // namespace vesk_parser
