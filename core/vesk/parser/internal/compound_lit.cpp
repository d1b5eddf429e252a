// Compound literals: the brace-enclosed element list after a type (or alone,
// when the type comes from the context), and single element values, which are
// also the values of named call arguments.

#include "core/runtime/context.h"
#include "core/runtime/slice.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/ast/unwrap.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/nesting.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/state_guards.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::Any_Expr_Tag;
using vesk_ast::expr_of;
using vesk_ast::new_from_pos_and_end_node;
using vesk_ast::new_from_positions;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

bool is_literal_type(vesk_ast::Expr* expr) {
    const vesk_ast::Expr* type = vesk_ast::unparen_expr(expr);
    if (type == nullptr) return false;
    switch (type->derived_expr.tag) {
        case Any_Expr_Tag::Bad_Expr:
        case Any_Expr_Tag::Ident:
        case Any_Expr_Tag::Selector_Expr:
        case Any_Expr_Tag::Call_Expr:
        case Any_Expr_Tag::Array_Type:
        case Any_Expr_Tag::Dynamic_Array_Type:
        case Any_Expr_Tag::Struct_Type:
        case Any_Expr_Tag::Union_Type:
        case Any_Expr_Tag::Enum_Type:
        case Any_Expr_Tag::Bit_Set_Type:
        case Any_Expr_Tag::Map_Type:
        case Any_Expr_Tag::Matrix_Type:
        case Any_Expr_Tag::Bit_Field_Type:
            return true;
        default:
            return false;
    }
}

vesk_ast::Expr* parse_value(Parse_State& p) {
    if (p.current_token.kind == Token_Kind::Open_Brace) return parse_literal_value(p, nullptr);
    Field_Guard ranges(p.ranges_allowed, true);
    return parse_expr(p, false);
}

runtime::Slice<vesk_ast::Expr*> parse_elem_list(Parse_State& p) {
    runtime::Dynamic_Array<vesk_ast::Expr*> elems;
    elems.allocator = runtime::context().allocator;
    for (;;) {
        const Token_Kind kind = p.current_token.kind;
        if (kind == Token_Kind::Close_Brace || kind == Token_Kind::EOF_) break;
        vesk_ast::Expr* elem = parse_value(p);
        if (p.current_token.kind == Token_Kind::Eq) {
            const Token eq = expect_token(p, Token_Kind::Eq);
            vesk_ast::Expr* value = parse_value(p);
            auto* named = new_from_pos_and_end_node<vesk_ast::Field_Value>(elem->expr_base.pos, value);
            named->field = elem;
            named->sep = eq.pos;
            named->value = value;
            elem = expr_of(named);
        }
        must_allocate(runtime::append(elems, elem), "parse_elem_list: out of memory");
        if (!allow_token(p, Token_Kind::Comma)) break;
    }
    return elems.slice();
}

vesk_ast::Expr* parse_literal_value(Parse_State& p, vesk_ast::Expr* type) {
    // Nested braces recurse here without passing through an expression.
    Nesting_Guard nesting(p);
    if (nesting.too_deep()) return skip_too_deep_expr(p);

    const Token open = expect_token(p, Token_Kind::Open_Brace);
    runtime::Slice<vesk_ast::Expr*> elems{};
    {
        Field_Guard depth(p.expression_depth, p.expression_depth + 1);
        if (p.current_token.kind != Token_Kind::Close_Brace) elems = parse_elem_list(p);
    }
    // The line break before a "}" on its own line.
    skip_possible_newline(p);
    const Token close = expect_closing_brace_of_field_list(p);

    const vesk_tokenizer::Pos start = type != nullptr ? type->expr_base.pos : open.pos;
    auto* lit = new_from_positions<vesk_ast::Comp_Lit>(start, end_pos(close));
    lit->type = type;
    lit->open = open.pos;
    lit->elems = elems;
    lit->close = close.pos;
    return expr_of(lit);
}

}  // namespace vesk_parser
