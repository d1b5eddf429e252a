// Operands: the innermost unit of an expression or a type, chosen by the kind
// of the current token alone.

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
using vesk_ast::new_from_positions;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

// Which token kinds start an operand (the dispatch of `parse_operand`).
bool starts_operand(Token_Kind kind) {
    switch (kind) {
        case Token_Kind::Ident:
        case Token_Kind::Integer:
        case Token_Kind::Float:
        case Token_Kind::Imag:
        case Token_Kind::Rune:
        case Token_Kind::String:
        case Token_Kind::Undef:
        case Token_Kind::Context:
        case Token_Kind::Open_Paren:
        case Token_Kind::Open_Brace:
        case Token_Kind::Distinct:
        case Token_Kind::Dollar:
        case Token_Kind::Typeid:
        case Token_Kind::Pointer:
        case Token_Kind::Open_Bracket:
        case Token_Kind::Map:
        case Token_Kind::Matrix:
        case Token_Kind::Proc:
        case Token_Kind::Inline:
        case Token_Kind::No_Inline:
        case Token_Kind::Struct:
        case Token_Kind::Union:
        case Token_Kind::Enum:
        case Token_Kind::Bit_Set:
        case Token_Kind::Bit_Field:
        case Token_Kind::Hash:
        case Token_Kind::Asm:
            return true;
        default:
            return false;
    }
}

vesk_ast::Expr* parse_basic_lit(Parse_State& p) {
    const Token tok = advance_token(p);
    auto* lit = new_from_positions<vesk_ast::Basic_Lit>(tok.pos, end_pos(tok));
    lit->tok = tok;
    return expr_of(lit);
}

vesk_ast::Expr* parse_undef(Parse_State& p) {
    const Token tok = expect_token(p, Token_Kind::Undef);
    auto* undef = new_from_positions<vesk_ast::Undef>(tok.pos, end_pos(tok));
    undef->tok = Token_Kind::Undef;
    return expr_of(undef);
}

vesk_ast::Expr* parse_context(Parse_State& p) {
    const Token tok = expect_token(p, Token_Kind::Context);
    auto* implicit = new_from_positions<vesk_ast::Implicit>(tok.pos, end_pos(tok));
    implicit->tok = tok;
    return expr_of(implicit);
}

vesk_ast::Expr* parse_paren_expr(Parse_State& p) {
    const Token open = expect_token(p, Token_Kind::Open_Paren);
    vesk_ast::Expr* expr = nullptr;
    {
        Field_Guard depth(p.expression_depth, p.expression_depth + 1);
        expr = parse_expr(p, false);
    }
    const Token close = expect_token(p, Token_Kind::Close_Paren);
    auto* paren = new_from_positions<vesk_ast::Paren_Expr>(open.pos, end_pos(close));
    paren->open = open.pos;
    paren->expr = expr;
    paren->close = close.pos;
    return expr_of(paren);
}

vesk_ast::Expr* parse_distinct_type(Parse_State& p) {
    const Token tok = advance_token(p);
    vesk_ast::Expr* type = parse_type(p);
    auto* distinct = new_from_pos_and_end_node<vesk_ast::Distinct_Type>(tok.pos, type);
    distinct->tok = Token_Kind::Distinct;
    distinct->type = type;
    return expr_of(distinct);
}

vesk_ast::Expr* parse_poly_type(Parse_State& p) {
    const Token dollar = advance_token(p);
    vesk_ast::Ident* name = parse_ident(p);
    vesk_ast::Expr* specialization = nullptr;
    if (allow_token(p, Token_Kind::Quo)) specialization = parse_type(p);
    // Reported after the specialization, where the name's own position is known to be final.
    if (is_blank_ident_node(vesk_ast::base_node(name))) {
        error(p, name->node.expr_base.pos, "invalid polymorphic type definition with a blank identifier");
    }
    vesk_ast::Poly_Type* poly = specialization != nullptr
                                    ? new_from_pos_and_end_node<vesk_ast::Poly_Type>(dollar.pos, specialization)
                                    : new_from_pos_and_end_node<vesk_ast::Poly_Type>(dollar.pos, name);
    poly->dollar = dollar.pos;
    poly->type = name;
    poly->specialization = specialization;
    return expr_of(poly);
}

vesk_ast::Expr* parse_typeid_type(Parse_State& p) {
    const Token tok = advance_token(p);
    auto* typeid_type = new_from_positions<vesk_ast::Typeid_Type>(tok.pos, end_pos(tok));
    typeid_type->tok = Token_Kind::Typeid;
    return expr_of(typeid_type);
}

vesk_ast::Expr* parse_pointer_type(Parse_State& p) {
    const Token tok = expect_token(p, Token_Kind::Pointer);
    vesk_ast::Expr* elem = parse_type(p);
    auto* pointer = new_from_pos_and_end_node<vesk_ast::Pointer_Type>(tok.pos, elem);
    pointer->pointer = tok.pos;
    pointer->elem = elem;
    return expr_of(pointer);
}

// "[^]T", "[dynamic]T", "[N]T", "[?]T" and "[]T".
vesk_ast::Expr* parse_bracket_type(Parse_State& p) {
    const Token open = expect_token(p, Token_Kind::Open_Bracket);
    vesk_ast::Expr* len = nullptr;
    switch (p.current_token.kind) {
        case Token_Kind::Pointer: {
            const Token pointer = expect_token(p, Token_Kind::Pointer);
            const Token close = expect_token(p, Token_Kind::Close_Bracket);
            vesk_ast::Expr* elem = parse_type(p);
            auto* multi = new_from_pos_and_end_node<vesk_ast::Multi_Pointer_Type>(open.pos, elem);
            multi->open = open.pos;
            multi->pointer = pointer.pos;
            multi->close = close.pos;
            multi->elem = elem;
            return expr_of(multi);
        }
        case Token_Kind::Dynamic: {
            const Token dynamic = expect_token(p, Token_Kind::Dynamic);
            const Token close = expect_token(p, Token_Kind::Close_Bracket);
            vesk_ast::Expr* elem = parse_type(p);
            auto* array = new_from_pos_and_end_node<vesk_ast::Dynamic_Array_Type>(open.pos, elem);
            array->open = open.pos;
            array->dynamic_pos = dynamic.pos;
            array->close = close.pos;
            array->elem = elem;
            return expr_of(array);
        }
        case Token_Kind::Question: {
            const Token question = expect_token(p, Token_Kind::Question);
            auto* inferred = new_from_positions<vesk_ast::Unary_Expr>(question.pos, end_pos(question));
            inferred->op = question;
            len = expr_of(inferred);
            break;
        }
        case Token_Kind::Close_Bracket:
            break;
        default: {
            Field_Guard depth(p.expression_depth, p.expression_depth + 1);
            len = parse_expr(p, false);
            break;
        }
    }
    const Token close = expect_token(p, Token_Kind::Close_Bracket);
    vesk_ast::Expr* elem = parse_type(p);
    auto* array = new_from_pos_and_end_node<vesk_ast::Array_Type>(open.pos, elem);
    array->open = open.pos;
    array->len = len;
    array->close = close.pos;
    array->elem = elem;
    return expr_of(array);
}

vesk_ast::Expr* parse_map_type(Parse_State& p) {
    const Token tok = expect_token(p, Token_Kind::Map);
    expect_token(p, Token_Kind::Open_Bracket);
    vesk_ast::Expr* key = parse_type(p);
    expect_token(p, Token_Kind::Close_Bracket);
    vesk_ast::Expr* value = parse_type(p);
    auto* map = new_from_pos_and_end_node<vesk_ast::Map_Type>(tok.pos, value);
    map->tok_pos = tok.pos;
    map->key = key;
    map->value = value;
    return expr_of(map);
}

vesk_ast::Expr* parse_matrix_type(Parse_State& p) {
    const Token tok = expect_token(p, Token_Kind::Matrix);
    expect_token(p, Token_Kind::Open_Bracket);
    vesk_ast::Expr* rows = parse_expr(p, false);
    expect_token(p, Token_Kind::Comma);
    vesk_ast::Expr* columns = parse_expr(p, false);
    expect_token(p, Token_Kind::Close_Bracket);
    vesk_ast::Expr* elem = parse_type(p);
    auto* matrix = new_from_pos_and_end_node<vesk_ast::Matrix_Type>(tok.pos, elem);
    matrix->tok_pos = tok.pos;
    matrix->row_count = rows;
    matrix->column_count = columns;
    matrix->elem = elem;
    return expr_of(matrix);
}

}  // namespace

vesk_ast::Expr* parse_operand(Parse_State& p, bool lhs) {
    const Token_Kind kind = p.current_token.kind;
    // On a left-hand side a "{" belongs to the statement, not to a literal.
    if (!starts_operand(kind) || (kind == Token_Kind::Open_Brace && lhs)) return nullptr;

    Nesting_Guard nesting(p);
    if (nesting.too_deep()) return skip_too_deep_expr(p);

    switch (kind) {
        case Token_Kind::Ident:
            return expr_of(parse_ident(p));
        case Token_Kind::Integer:
        case Token_Kind::Float:
        case Token_Kind::Imag:
        case Token_Kind::Rune:
        case Token_Kind::String:
            return parse_basic_lit(p);
        case Token_Kind::Undef:
            return parse_undef(p);
        case Token_Kind::Context:
            return parse_context(p);
        case Token_Kind::Open_Paren:
            return parse_paren_expr(p);
        case Token_Kind::Open_Brace:
            return parse_literal_value(p, nullptr);
        case Token_Kind::Distinct:
            return parse_distinct_type(p);
        case Token_Kind::Dollar:
            return parse_poly_type(p);
        case Token_Kind::Typeid:
            return parse_typeid_type(p);
        case Token_Kind::Pointer:
            return parse_pointer_type(p);
        case Token_Kind::Open_Bracket:
            return parse_bracket_type(p);
        case Token_Kind::Map:
            return parse_map_type(p);
        case Token_Kind::Matrix:
            return parse_matrix_type(p);
        case Token_Kind::Proc:
        case Token_Kind::Inline:
        case Token_Kind::No_Inline:
            return parse_proc_operand(p, lhs);
        case Token_Kind::Struct:
        case Token_Kind::Union:
        case Token_Kind::Enum:
        case Token_Kind::Bit_Set:
        case Token_Kind::Bit_Field:
            return parse_compound_type_operand(p);
        case Token_Kind::Hash:
        case Token_Kind::Asm:
            return parse_directive_operand(p, lhs);
        default:
            return nullptr;
    }
}

}  // namespace vesk_parser
