// Compound type expressions: struct, union, enum, bit_set and bit_field, the
// operands that start with those keywords.

#include <array>
#include <optional>
#include <string_view>

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/ident.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/state_guards.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::expr_of;
using vesk_ast::new_from_pos_and_end_node;
using vesk_ast::new_from_positions;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

// ---- Shared head of struct and union ------------------------------------------------

// "(params)" after the keyword. A list that declares no name is reported and
// dropped: only named polymorphic parameters make a type polymorphic.
vesk_ast::Field_List* parse_poly_params(Parse_State& p) {
    if (!allow_token(p, Token_Kind::Open_Paren)) return nullptr;
    const Field_List_Result params = parse_field_list(p, Token_Kind::Close_Paren, Poly_Param_List_Flags);
    vesk_ast::Field_List* kept = params.list;
    if (params.name_count == 0) {
        error(p, params.list->node.pos, "expected at least 1 polymorphic parameter");
        kept = nullptr;
    }
    expect_token_after(p, Token_Kind::Close_Paren, "parameter list");
    return kept;
}

// A tag name looked up in a table of its construct; nil for a name outside it.
template <class Tag, size_t N>
std::optional<Tag> find_tag(const std::array<std::pair<std::string_view, Tag>, N>& table, std::string_view name) {
    for (const auto& [text, tag] : table) {
        if (text == name) return tag;
    }
    return std::nullopt;
}

// Expressions inside a type (tag values, where clauses, enumerators, set
// elements, bit sizes) are values, not types: with `types_allowed` left on, a
// missing operand would stand there as an error node nobody reported, and a
// type such as "bit_set[]" would parse without a message.

// Reads every "#tag" after the head with `on_tag(tag token)`; the values of
// tags are parsed as in a type, whatever the depth outside.
template <class On_Tag>
void parse_type_tags(Parse_State& p, On_Tag on_tag) {
    Field_Guard depth(p.expression_depth, int64_t{-1});
    Field_Guard values(p.types_allowed, false);
    while (allow_token(p, Token_Kind::Hash)) on_tag(expect_token_after(p, Token_Kind::Ident, "#"));
}

struct Where_Clauses {
    Token token{};
    runtime::Slice<vesk_ast::Expr*> clauses{};
};

// "where cond, ..." before the body, possibly on the next line.
Where_Clauses parse_where_clauses(Parse_State& p) {
    Where_Clauses where;
    skip_possible_newline_for_literal(p);
    if (p.current_token.kind == Token_Kind::Where) {
        where.token = expect_token(p, Token_Kind::Where);
        Field_Guard depth(p.expression_depth, int64_t{-1});
        Field_Guard values(p.types_allowed, false);
        where.clauses = parse_rhs_expr_list(p);
    }
    return where;
}

// ---- struct ------------------------------------------------------------------------------

enum class Struct_Tag { Packed, Align, Field_Align, Raw_Union, No_Copy };

constexpr std::array<std::pair<std::string_view, Struct_Tag>, 5> STRUCT_TAGS = {{
    {"packed", Struct_Tag::Packed},
    {"align", Struct_Tag::Align},
    {"field_align", Struct_Tag::Field_Align},
    {"raw_union", Struct_Tag::Raw_Union},
    {"no_copy", Struct_Tag::No_Copy},
}};

vesk_ast::Expr* parse_struct_type(Parse_State& p) {
    const Token tok = expect_token(p, Token_Kind::Struct);
    vesk_ast::Field_List* poly_params = parse_poly_params(p);

    vesk_ast::Expr* align = nullptr;
    vesk_ast::Expr* field_align = nullptr;
    bool is_packed = false;
    bool is_raw_union = false;
    bool is_no_copy = false;
    parse_type_tags(p, [&](const Token& tag) {
        const auto duplicate = [&] { error(p, tag.pos, "duplicate struct tag '#{}'", tag.text); };
        const std::optional<Struct_Tag> known = find_tag(STRUCT_TAGS, tag.text);
        if (!known) {
            error(p, tag.pos, "invalid struct tag '#{}", tag.text);
            return;
        }
        switch (*known) {
            case Struct_Tag::Packed:
                if (is_packed) duplicate();
                is_packed = true;
                break;
            case Struct_Tag::Align:
                // A repeated tag is reported, and its value replaces the earlier one.
                if (align != nullptr) duplicate();
                align = parse_expr(p, true);
                break;
            case Struct_Tag::Field_Align:
                if (field_align != nullptr) duplicate();
                field_align = parse_expr(p, true);
                break;
            case Struct_Tag::Raw_Union:
                if (is_raw_union) duplicate();
                is_raw_union = true;
                break;
            case Struct_Tag::No_Copy:
                if (is_no_copy) duplicate();
                is_no_copy = true;
                break;
        }
    });
    if (is_raw_union && is_packed) {
        error(p, tok.pos, "'#raw_union' cannot also be '#packed");
        is_packed = false;
    }

    const Where_Clauses where = parse_where_clauses(p);

    skip_possible_newline_for_literal(p);
    expect_token(p, Token_Kind::Open_Brace);
    const Field_List_Result fields = parse_field_list(p, Token_Kind::Close_Brace, Struct_List_Flags);
    const Token close = expect_closing_brace_of_field_list(p);

    auto* st = new_from_positions<vesk_ast::Struct_Type>(tok.pos, end_pos(close));
    st->tok_pos = tok.pos;
    st->poly_params = poly_params;
    st->align = align;
    st->field_align = field_align;
    st->is_packed = is_packed;
    st->is_raw_union = is_raw_union;
    st->is_no_copy = is_no_copy;
    st->where_token = where.token;
    st->where_clauses = where.clauses;
    st->fields = fields.list;
    st->name_count = fields.name_count;
    return expr_of(st);
}

// ---- union -------------------------------------------------------------------------------

enum class Union_Tag { Align, Maybe, No_Nil, Shared_Nil };

constexpr std::array<std::pair<std::string_view, Union_Tag>, 4> UNION_TAGS = {{
    {"align", Union_Tag::Align},
    {"maybe", Union_Tag::Maybe},
    {"no_nil", Union_Tag::No_Nil},
    {"shared_nil", Union_Tag::Shared_Nil},
}};

vesk_ast::Expr* parse_union_type(Parse_State& p) {
    const Token tok = expect_token(p, Token_Kind::Union);
    vesk_ast::Field_List* poly_params = parse_poly_params(p);

    vesk_ast::Expr* align = nullptr;
    bool no_nil = false;
    bool shared_nil = false;
    parse_type_tags(p, [&](const Token& tag) {
        const auto duplicate = [&] { error(p, tag.pos, "duplicate union tag '#{}'", tag.text); };
        const std::optional<Union_Tag> known = find_tag(UNION_TAGS, tag.text);
        if (!known) {
            error(p, tag.pos, "invalid union tag '#{}", tag.text);
            return;
        }
        switch (*known) {
            case Union_Tag::Align:
                if (align != nullptr) duplicate();
                align = parse_expr(p, true);
                break;
            case Union_Tag::Maybe:
                error(p, tag.pos, "#{} functionality has now been merged with standard 'union' functionality",
                      tag.text);
                break;
            case Union_Tag::No_Nil:
                if (no_nil) duplicate();
                no_nil = true;
                break;
            case Union_Tag::Shared_Nil:
                if (shared_nil) duplicate();
                shared_nil = true;
                break;
        }
    });
    if (no_nil && shared_nil) {
        error(p, p.current_token.pos, "#shared_nil and #no_nil cannot be applied together");
    }
    const vesk_ast::Union_Type_Kind kind = no_nil       ? vesk_ast::Union_Type_Kind::no_nil
                                           : shared_nil ? vesk_ast::Union_Type_Kind::shared_nil
                                                        : vesk_ast::Union_Type_Kind::Normal;

    const Where_Clauses where = parse_where_clauses(p);

    skip_possible_newline_for_literal(p);
    expect_token_after(p, Token_Kind::Open_Brace, "union");
    runtime::Dynamic_Array<vesk_ast::Expr*> variants;
    variants.allocator = runtime::context().allocator;
    while (p.current_token.kind != Token_Kind::Close_Brace && p.current_token.kind != Token_Kind::EOF_) {
        vesk_ast::Expr* variant = parse_type(p);
        // A failed type was reported where it failed and consumed nothing.
        if (vesk_ast::as<vesk_ast::Bad_Expr>(variant) == nullptr) {
            must_allocate(runtime::append(variants, variant), "parse_union_type: out of memory");
        }
        if (!allow_token(p, Token_Kind::Comma)) break;
    }
    const Token close = expect_closing_brace_of_field_list(p);

    auto* ut = new_from_positions<vesk_ast::Union_Type>(tok.pos, end_pos(close));
    ut->tok_pos = tok.pos;
    ut->poly_params = poly_params;
    ut->align = align;
    ut->kind = kind;
    ut->where_token = where.token;
    ut->where_clauses = where.clauses;
    ut->variants = variants.slice();
    return expr_of(ut);
}

// ---- enum, bit_set ------------------------------------------------------------------------

vesk_ast::Expr* parse_enum_type(Parse_State& p) {
    const Token tok = expect_token(p, Token_Kind::Enum);
    vesk_ast::Expr* base_type = nullptr;
    if (p.current_token.kind != Token_Kind::Open_Brace) base_type = parse_type(p);
    skip_possible_newline_for_literal(p);
    const Token open = expect_token(p, Token_Kind::Open_Brace);
    runtime::Slice<vesk_ast::Expr*> fields{};
    {
        Field_Guard values(p.types_allowed, false);
        fields = parse_elem_list(p);
    }
    const Token close = expect_closing_brace_of_field_list(p);

    auto* et = new_from_positions<vesk_ast::Enum_Type>(tok.pos, end_pos(close));
    et->tok_pos = tok.pos;
    et->base_type = base_type;
    et->open = open.pos;
    et->fields = fields;
    et->close = close.pos;
    return expr_of(et);
}

vesk_ast::Expr* parse_bit_set_type(Parse_State& p) {
    const Token tok = expect_token(p, Token_Kind::Bit_Set);
    const Token open = expect_token(p, Token_Kind::Open_Bracket);
    vesk_ast::Expr* elem = nullptr;
    {
        // The element may be a range: 'a'..='z', 0..<8.
        Field_Guard ranges(p.ranges_allowed, true);
        Field_Guard values(p.types_allowed, false);
        elem = parse_expr(p, false);
    }
    vesk_ast::Expr* underlying = nullptr;
    if (allow_token(p, Token_Kind::Semicolon)) underlying = parse_type(p);
    const Token close = expect_token(p, Token_Kind::Close_Bracket);

    auto* bs = new_from_positions<vesk_ast::Bit_Set_Type>(tok.pos, end_pos(close));
    bs->tok_pos = tok.pos;
    bs->open = open.pos;
    bs->elem = elem;
    bs->underlying = underlying;
    bs->close = close.pos;
    return expr_of(bs);
}

// ---- bit_field ----------------------------------------------------------------------------

vesk_ast::Expr* parse_bit_field_type(Parse_State& p) {
    const Token tok = expect_token(p, Token_Kind::Bit_Field);
    vesk_ast::Expr* backing_type = parse_type_or_ident(p);
    if (backing_type == nullptr) {
        const Token offending = advance_token(p);
        error(p, offending.pos, "Expected a backing type for a 'bit_field'");
    }
    skip_possible_newline_for_literal(p);
    const Token open = expect_token_after(p, Token_Kind::Open_Brace, "bit_field");

    runtime::Dynamic_Array<vesk_ast::Bit_Field_Field*> fields;
    fields.allocator = runtime::context().allocator;
    while (p.current_token.kind != Token_Kind::Close_Brace && p.current_token.kind != Token_Kind::EOF_) {
        vesk_ast::Ident* name = parse_ident(p);
        expect_token(p, Token_Kind::Colon);
        vesk_ast::Expr* type = parse_type(p);
        expect_token(p, Token_Kind::Or);
        vesk_ast::Expr* bit_size = nullptr;
        {
            Field_Guard values(p.types_allowed, false);
            bit_size = parse_expr(p, true);
        }

        auto* field = new_from_pos_and_end_node<vesk_ast::Bit_Field_Field>(name->node.expr_base.pos, bit_size);
        field->name = expr_of(name);
        field->type = type;
        field->bit_size = bit_size;
        must_allocate(runtime::append(fields, field), "parse_bit_field_type: out of memory");
        if (!allow_token(p, Token_Kind::Comma)) break;
    }
    const Token close = expect_closing_brace_of_field_list(p);

    auto* bf = new_from_positions<vesk_ast::Bit_Field_Type>(tok.pos, end_pos(close));
    bf->tok_pos = tok.pos;
    bf->backing_type = backing_type;
    bf->open = open.pos;
    bf->fields = fields.slice();
    bf->close = close.pos;
    return expr_of(bf);
}

}  // namespace

vesk_ast::Expr* parse_compound_type_operand(Parse_State& p) {
    switch (p.current_token.kind) {
        case Token_Kind::Struct:
            return parse_struct_type(p);
        case Token_Kind::Union:
            return parse_union_type(p);
        case Token_Kind::Enum:
            return parse_enum_type(p);
        case Token_Kind::Bit_Set:
            return parse_bit_set_type(p);
        case Token_Kind::Bit_Field:
            return parse_bit_field_type(p);
        default:
            return nullptr;
    }
}

}  // namespace vesk_parser
