// Field lists: parameters, results, polymorphic parameters and struct fields.
// Whether a list names its entries is known only after its first run of
// comma-separated entries, so that run is read as types and turned into names
// when a ':' follows it.

#include "core/runtime/context.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/ast/unwrap.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/ident.h"
#include "core/vesk/parser/internal/nesting.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/state_guards.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::Expr;
using vesk_ast::expr_of;
using vesk_ast::Field_Flag;
using vesk_ast::Field_Flags;
using vesk_ast::new_from_positions;
using vesk_tokenizer::Pos;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

bool is_type_ellipsis(const Expr* type) { return vesk_ast::as<vesk_ast::Ellipsis>(type) != nullptr; }

// A comma, or a semicolon (a written one is reported: entries are separated by commas).
bool expect_field_separator(Parse_State& p) {
    const Token tok = p.current_token;
    if (allow_token(p, Token_Kind::Comma)) return true;
    if (allow_token(p, Token_Kind::Semicolon)) {
        if (!vesk_tokenizer::is_newline(tok)) error(p, tok.pos, "expected a comma, got a semicolon");
        return true;
    }
    return false;
}

// One entry of the named form, the current token being the ':' after `names`.
// `seen_ellipsis` is shared by all entries of one list. Appends the field and
// says whether a separator followed it.
bool handle_field(Parse_State& p, bool& seen_ellipsis, runtime::Dynamic_Array<vesk_ast::Field*>& fields,
                  vesk_ast::Comment_Group* docs, runtime::Slice<Expr*> names, Field_Flags allowed_flags,
                  Field_Flags set_flags) {
    const bool is_procedure = is_subset(Param_List_Flags, allowed_flags);
    const bool any_poly = check_procedure_name_list(p, names);
    const Field_Flags flags = check_field_flag_prefixes(p, names.len, allowed_flags, set_flags);
    expect_token_after(p, Token_Kind::Colon, "field list");

    Expr* type = nullptr;
    if (p.current_token.kind != Token_Kind::Eq) {
        type = parse_var_type(p, allowed_flags);
        Expr* bare = vesk_ast::unparen_expr(type);
        const auto* typeid_type = vesk_ast::as<vesk_ast::Typeid_Type>(bare);
        if (is_procedure && !any_poly && typeid_type != nullptr && typeid_type->specialization != nullptr) {
            error(p, bare->expr_base.pos, "specialization of typeid is not allowed without polymorphic names");
        }
    }

    Expr* default_value = nullptr;
    if (allow_token(p, Token_Kind::Eq)) {
        // A default is a value even in a signature standing as a type: there
        // a missing value would otherwise be taken as a type left out, unreported.
        Field_Guard values(p.types_allowed, false);
        default_value = parse_expr(p, false);
        if (!allowed_flags.has(Field_Flag::Default_Parameters)) {
            error(p, p.current_token.pos, "default parameters are only allowed for procedures");
            default_value = nullptr;
        }
    }
    if (default_value != nullptr && names.len > 1) {
        error(p, p.current_token.pos, "default parameters can only be applied to single values");
    }

    if (is_type_ellipsis(type)) {
        if (seen_ellipsis) error(p, type->expr_base.pos, "extra variadic parameter after ellipsis");
        seen_ellipsis = true;
        if (names.len != 1) error(p, type->expr_base.pos, "variadic parameters can only have one field name");
    } else if (seen_ellipsis && default_value == nullptr) {
        error(p, p.current_token.pos, "extra parameter after ellipsis without a default value");
    }

    Token tag{};
    if (type != nullptr && default_value == nullptr && p.current_token.kind == Token_Kind::String) {
        tag = expect_token(p, Token_Kind::String);
        if (!allowed_flags.has(Field_Flag::Tags)) error(p, tag.pos, "Field tags are only allowed within structures");
    }

    const bool ok = expect_field_separator(p);

    vesk_ast::Field* field = new_ast_field(names, type, default_value);
    field->tag = tag;
    field->docs = docs;
    field->flags = flags;
    field->comment = p.trailing_comment;
    must_allocate(runtime::append(fields, field), "parse_field_list: out of memory");
    return ok;
}

// The name of an unnamed entry: "_" (empty for results) over the start of its type.
vesk_ast::Ident* unnamed_entry_name(const Expr* type, Field_Flags allowed_flags) {
    const std::string_view name = allowed_flags.has(Field_Flag::Results) ? std::string_view{} : "_";
    const Pos start = type->expr_base.pos;
    Pos end = start;
    end.offset += static_cast<int64_t>(name.size());
    end.column += static_cast<int64_t>(name.size());
    auto* ident = new_from_positions<vesk_ast::Ident>(start, end);
    ident->name = name;
    return ident;
}

// A one-element list from the context allocator.
runtime::Slice<Expr*> one_name(Expr* name) {
    auto made = runtime::make_slice<Expr*>(1, runtime::context().allocator);
    must_allocate(made.error, "parse_field_list: out of memory");
    made.value[0] = name;
    return made.value;
}

}  // namespace

Field_List_Result parse_field_list(Parse_State& p, Token_Kind follow, Field_Flags allowed_flags) {
    const Token start = p.current_token;
    vesk_ast::Comment_Group* docs = p.preceding_comment;
    bool seen_ellipsis = false;
    const bool allow_poly_names = allowed_flags.has(Field_Flag::Typeid_Token);

    runtime::Dynamic_Array<vesk_ast::Field*> fields;
    fields.allocator = runtime::context().allocator;
    int64_t name_count = 0;

    // The first run: entries read as types until it is known whether names follow.
    // Scratch storage, released below.
    runtime::Dynamic_Array<Prefixed_Expr> first_run;
    first_run.allocator = runtime::context().allocator;
    const Field_Flags run_flags = allowed_flags & Field_Flags{Field_Flag::Ellipsis, Field_Flag::Typeid_Token};
    for (;;) {
        const Token_Kind kind = p.current_token.kind;
        if (kind == follow || kind == Token_Kind::Colon || kind == Token_Kind::EOF_) break;
        const Field_Flags prefixes = parse_field_prefixes(p);
        Expr* type = parse_var_type(p, run_flags);
        if (is_type_ellipsis(type)) {
            if (seen_ellipsis) error(p, type->expr_base.pos, "extra variadic parameter after ellipsis");
            seen_ellipsis = true;
        } else if (seen_ellipsis) {
            error(p, type->expr_base.pos, "extra parameter after ellipsis");
        }
        must_allocate(runtime::append(first_run, Prefixed_Expr{type, prefixes}), "parse_field_list: out of memory");
        if (!allow_token(p, Token_Kind::Comma)) break;
    }

    if (p.current_token.kind == Token_Kind::Colon) {
        runtime::Slice<Expr*> names = convert_to_ident_list(p, first_run.slice(), allow_poly_names);
        if (names.empty()) error(p, p.current_token.pos, "empty field declaration");
        // Prefixes before a later name of the run cannot belong to the entry as a whole.
        const Field_Flags set_flags = first_run.empty() ? Field_Flags{} : first_run[0].prefixes;
        name_count += names.len;
        handle_field(p, seen_ellipsis, fields, docs, names, allowed_flags, set_flags);

        while (p.current_token.kind != follow && p.current_token.kind != Token_Kind::EOF_) {
            vesk_ast::Comment_Group* entry_docs = p.preceding_comment;
            const Field_Flags prefixes = parse_field_prefixes(p);
            runtime::Slice<Expr*> entry_names = parse_ident_list(p, allow_poly_names);
            name_count += entry_names.len;
            if (!handle_field(p, seen_ellipsis, fields, entry_docs, entry_names, allowed_flags, prefixes)) break;
        }
    } else {
        for (const Prefixed_Expr& entry : first_run) {
            vesk_ast::Ident* name = unnamed_entry_name(entry.parsed_expr, allowed_flags);
            const Field_Flags flags = check_field_flag_prefixes(p, first_run.len, allowed_flags, entry.prefixes);
            vesk_ast::Field* field = new_ast_field(one_name(expr_of(name)), entry.parsed_expr, nullptr);
            field->docs = docs;
            field->flags = flags;
            field->comment = p.trailing_comment;
            must_allocate(runtime::append(fields, field), "parse_field_list: out of memory");
        }
    }

    auto* list = new_from_positions<vesk_ast::Field_List>(start.pos, p.current_token.pos);
    list->list = fields.slice();
    runtime::destroy(first_run);
    return {list, name_count};
}

Expr* parse_var_type(Parse_State& p, Field_Flags flags) {
    // An entry's type nests one level deeper than its list, so that a type
    // nested through field lists is bounded by its stack use, not its operands alone.
    Nesting_Guard nesting(p);
    if (nesting.too_deep()) return skip_too_deep_expr(p);

    if (flags.has(Field_Flag::Ellipsis) && p.current_token.kind == Token_Kind::Ellipsis) {
        const Token tok = advance_token(p);
        Expr* type = parse_type_or_ident(p);
        if (type == nullptr) {
            error(p, tok.pos, "variadic field missing type after '..'");
            type = expr_of(new_from_positions<vesk_ast::Bad_Expr>(tok.pos, end_pos(tok)));
        }
        auto* ellipsis = vesk_ast::new_from_pos_and_end_node<vesk_ast::Ellipsis>(tok.pos, type);
        ellipsis->expr = type;
        return expr_of(ellipsis);
    }
    if (flags.has(Field_Flag::Typeid_Token) && p.current_token.kind == Token_Kind::Typeid) {
        const Token tok = expect_token(p, Token_Kind::Typeid);
        Expr* specialization = nullptr;
        Pos end = end_pos(tok);
        if (allow_token(p, Token_Kind::Quo)) {
            specialization = parse_type(p);
            end = specialization->expr_base.end;
        }
        auto* typeid_type = new_from_positions<vesk_ast::Typeid_Type>(tok.pos, end);
        typeid_type->tok = Token_Kind::Typeid;
        typeid_type->specialization = specialization;
        return expr_of(typeid_type);
    }
    return parse_type(p);
}

runtime::Slice<Expr*> convert_to_ident_list(Parse_State& p, runtime::Slice<Prefixed_Expr> list,
                                            bool allow_poly_names) {
    auto made = runtime::make_dynamic_array<Expr*>(list.len, runtime::context().allocator);
    must_allocate(made.error, "parse_field_list: out of memory");
    runtime::Dynamic_Array<Expr*> names = made.value;
    for (const Prefixed_Expr& entry : list) {
        Expr* e = entry.parsed_expr;
        switch (e->derived_expr.tag) {
            case vesk_ast::Any_Expr_Tag::Ident:
            case vesk_ast::Any_Expr_Tag::Bad_Expr:
                break;
            case vesk_ast::Any_Expr_Tag::Poly_Type:
                if (!allow_poly_names) {
                    error(p, e->expr_base.pos, "expected a non-polymorphic identifier");
                } else if (vesk_ast::as<vesk_ast::Poly_Type>(e)->specialization != nullptr) {
                    error(p, e->expr_base.pos, "expected a polymorphic identifier without an specialization");
                }
                break;
            default: {
                error(p, e->expr_base.pos, "expected an identifier");
                auto* ident = new_from_positions<vesk_ast::Ident>(e->expr_base.pos, e->expr_base.end);
                e = expr_of(ident);
                break;
            }
        }
        must_allocate(runtime::append(names, e), "parse_field_list: out of memory");
    }
    return names.slice();
}

bool check_procedure_name_list(Parse_State& p, runtime::Slice<Expr*> names) {
    if (names.empty()) return false;
    const bool first = vesk_ast::as<vesk_ast::Poly_Type>(names[0]) != nullptr;
    for (int64_t i = 1; i < names.len; ++i) {
        const bool poly = vesk_ast::as<vesk_ast::Poly_Type>(names[i]) != nullptr;
        if (poly != first) {
            error(p, names[i]->expr_base.pos, "mixture of polymorphic and non-polymorphic identifiers");
            return true;
        }
    }
    return first;
}

vesk_ast::Field* new_ast_field(runtime::Slice<Expr*> names, Expr* type, Expr* default_value) {
    Pos start{};
    if (!names.empty()) {
        start = names[0]->expr_base.pos;
    } else if (type != nullptr) {
        start = type->expr_base.pos;
    } else if (default_value != nullptr) {
        start = default_value->expr_base.pos;
    }
    Pos end{};
    if (default_value != nullptr) {
        end = default_value->expr_base.end;
    } else if (type != nullptr) {
        end = type->expr_base.end;
    } else if (!names.empty()) {
        end = names[names.len - 1]->expr_base.end;
    }
    auto* field = new_from_positions<vesk_ast::Field>(start, end);
    field->names = names;
    field->type = type;
    field->default_value = default_value;
    return field;
}

}  // namespace vesk_parser
