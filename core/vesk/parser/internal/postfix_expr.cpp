// Postfix forms after an operand, applied left to right in one loop: calls,
// indexing and slicing, selectors, type assertions, dereference, or_return,
// or_break/or_continue and compound literals; and the report of a missing operand.

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/ident.h"
#include "core/vesk/parser/internal/recovery.h"
#include "core/vesk/parser/internal/state_guards.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::expr_of;
using vesk_ast::new_from_pos_and_end_node;
using vesk_ast::new_from_positions;
using vesk_tokenizer::Pos;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

const Pos& start_of(const vesk_ast::Expr* e) { return e->expr_base.pos; }

bool is_range_token(Token_Kind kind) {
    return kind == Token_Kind::Ellipsis || kind == Token_Kind::Range_Half || kind == Token_Kind::Range_Full;
}

// a[i], a[lo:hi] (a range token in place of ":" is reported and taken as it), m[r, c].
vesk_ast::Expr* parse_bracket_suffix(Parse_State& p, vesk_ast::Expr* operand) {
    Field_Guard ranges(p.ranges_allowed, false);
    Token open{};
    Token interval{};
    Token close{};
    vesk_ast::Expr* first = nullptr;
    vesk_ast::Expr* second = nullptr;
    {
        Field_Guard depth(p.expression_depth, p.expression_depth + 1);
        open = expect_token(p, Token_Kind::Open_Bracket);
        const Token_Kind kind = p.current_token.kind;
        if (kind != Token_Kind::Colon && !is_range_token(kind)) first = parse_expr(p, false);

        const Token_Kind sep = p.current_token.kind;
        if (is_range_token(sep)) error(p, p.current_token.pos, "expected a colon, not a range");
        if (sep == Token_Kind::Colon || sep == Token_Kind::Comma || is_range_token(sep)) {
            interval = advance_token(p);
            const Token_Kind after = p.current_token.kind;
            if (after != Token_Kind::Close_Bracket && after != Token_Kind::EOF_) second = parse_expr(p, false);
        }
        close = expect_token(p, Token_Kind::Close_Bracket);
    }

    if (interval.kind == Token_Kind::Comma) {
        if (first == nullptr || second == nullptr) {
            error(p, p.current_token.pos, "matrix index expressions require both row and column indices");
        }
        auto* index = new_from_positions<vesk_ast::Matrix_Index_Expr>(start_of(operand), end_pos(close));
        index->expr = operand;
        index->open = open.pos;
        index->row_index = first;
        index->column_index = second;
        index->close = close.pos;
        return expr_of(index);
    }
    if (interval.kind != Token_Kind::Invalid) {
        auto* slice = new_from_positions<vesk_ast::Slice_Expr>(start_of(operand), end_pos(close));
        slice->expr = operand;
        slice->open = open.pos;
        slice->low = first;
        slice->interval = interval;
        slice->high = second;
        slice->close = close.pos;
        return expr_of(slice);
    }
    auto* index = new_from_positions<vesk_ast::Index_Expr>(start_of(operand), end_pos(close));
    index->expr = operand;
    index->open = open.pos;
    index->index = first;
    index->close = close.pos;
    return expr_of(index);
}

vesk_ast::Expr* make_selector(vesk_ast::Expr* operand, const Token& op, vesk_ast::Ident* field) {
    auto* selector = new_from_pos_and_end_node<vesk_ast::Selector_Expr>(start_of(operand), field);
    selector->expr = operand;
    selector->op = op;
    selector->field = field;
    return expr_of(selector);
}

// What follows "." or "->" is no selector: it is reported and skipped, and
// the operand becomes a Bad_Expr that ends with the "." or "->".
vesk_ast::Expr* bad_selector(Parse_State& p, vesk_ast::Expr* operand, const Token& op) {
    error(p, p.current_token.pos, "expected a selector");
    advance_token(p);
    return expr_of(new_from_positions<vesk_ast::Bad_Expr>(start_of(operand), end_pos(op)));
}

// x.name, x.?, x.(T).
vesk_ast::Expr* parse_period_suffix(Parse_State& p, vesk_ast::Expr* operand) {
    const Token dot = expect_token(p, Token_Kind::Period);
    switch (p.current_token.kind) {
        case Token_Kind::Ident:
            return make_selector(operand, dot, parse_ident(p));
        case Token_Kind::Question: {
            const Token question = expect_token(p, Token_Kind::Question);
            auto* type = new_from_positions<vesk_ast::Unary_Expr>(question.pos, end_pos(question));
            type->op = question;
            auto* assertion = new_from_pos_and_end_node<vesk_ast::Type_Assertion>(start_of(operand), type);
            assertion->expr = operand;
            assertion->dot = dot.pos;
            assertion->type = expr_of(type);
            return expr_of(assertion);
        }
        case Token_Kind::Open_Paren: {
            const Token open = expect_token(p, Token_Kind::Open_Paren);
            vesk_ast::Expr* type = parse_type(p);
            const Token close = expect_token(p, Token_Kind::Close_Paren);
            auto* assertion = new_from_positions<vesk_ast::Type_Assertion>(start_of(operand), end_pos(close));
            assertion->expr = operand;
            assertion->dot = dot.pos;
            assertion->open = open.pos;
            assertion->type = type;
            assertion->close = close.pos;
            return expr_of(assertion);
        }
        default:
            return bad_selector(p, operand, dot);
    }
}

vesk_ast::Expr* parse_arrow_suffix(Parse_State& p, vesk_ast::Expr* operand) {
    const Token arrow = expect_token(p, Token_Kind::Arrow_Right);
    if (p.current_token.kind != Token_Kind::Ident) return bad_selector(p, operand, arrow);
    return make_selector(operand, arrow, parse_ident(p));
}

vesk_ast::Expr* parse_or_branch_suffix(Parse_State& p, vesk_ast::Expr* operand) {
    const Token keyword = advance_token(p);
    // Any identifier right after the keyword is its label; at a line end a
    // semicolon stands between them.
    vesk_ast::Ident* label = p.current_token.kind == Token_Kind::Ident ? parse_ident(p) : nullptr;
    const Pos end = label != nullptr ? label->node.expr_base.end : end_pos(keyword);
    auto* branch = new_from_positions<vesk_ast::Or_Branch_Expr>(start_of(operand), end);
    branch->expr = operand;
    branch->token = keyword;
    branch->label = label != nullptr ? expr_of(label) : nullptr;
    return expr_of(branch);
}

// The error node for a missing operand: over the current token, which it does not consume.
vesk_ast::Expr* missing_operand(const Parse_State& p) {
    const Token at = p.current_token;
    return expr_of(new_from_positions<vesk_ast::Bad_Expr>(at.pos, end_pos(at)));
}

}  // namespace

vesk_ast::Expr* parse_atom_expr(Parse_State& p, vesk_ast::Expr* operand, bool lhs) {
    if (operand == nullptr) {
        // In type position the caller decides what a missing type means.
        if (p.types_allowed) return nullptr;
        error(p, p.current_token.pos, "expected an operand");
        // Inside a type the error node stands where the operand is missing and
        // the type goes on from there: skipping ahead would take the next line in.
        if (p.inside_type) return missing_operand(p);
        fix_advance_to_next_stmt(p);
        operand = missing_operand(p);
    }

    // Only the first postfix step can see the left-hand-side flag: `T{}` on a
    // left-hand side is no literal, but `pkg.T{}` is.
    bool first_step_lhs = lhs;
    for (;; first_step_lhs = false) {
        switch (p.current_token.kind) {
            case Token_Kind::Open_Paren:
                operand = parse_call_expr(p, operand);
                break;
            case Token_Kind::Open_Bracket:
                operand = parse_bracket_suffix(p, operand);
                break;
            case Token_Kind::Period:
                operand = parse_period_suffix(p, operand);
                break;
            case Token_Kind::Arrow_Right:
                operand = parse_arrow_suffix(p, operand);
                break;
            case Token_Kind::Pointer: {
                const Token op = expect_token(p, Token_Kind::Pointer);
                auto* deref = new_from_positions<vesk_ast::Deref_Expr>(start_of(operand), end_pos(op));
                deref->expr = operand;
                deref->op = op;
                operand = expr_of(deref);
                break;
            }
            case Token_Kind::Or_Return: {
                const Token keyword = expect_token(p, Token_Kind::Or_Return);
                auto* or_return = new_from_positions<vesk_ast::Or_Return_Expr>(start_of(operand), end_pos(keyword));
                or_return->expr = operand;
                or_return->token = keyword;
                operand = expr_of(or_return);
                break;
            }
            case Token_Kind::Or_Break:
            case Token_Kind::Or_Continue:
                operand = parse_or_branch_suffix(p, operand);
                break;
            case Token_Kind::Open_Brace:
                // In a control-statement header (negative depth) the "{" opens the body.
                if (first_step_lhs || !is_literal_type(operand) || p.expression_depth < 0) return operand;
                operand = parse_literal_value(p, operand);
                break;
            case Token_Kind::Increment:
            case Token_Kind::Decrement: {
                // On a left-hand side "x++" is the statement parser's to report.
                if (lhs) return operand;
                const Token op = advance_token(p);
                error(p, op.pos, "postfix '{}' operator is not supported", op.text);
                break;
            }
            default:
                return operand;
        }
    }
}

}  // namespace vesk_parser
