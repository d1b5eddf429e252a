// Operands that start with "#" (directives) or "asm" (inline assembly).

#include <array>
#include <optional>
#include <string_view>
#include <utility>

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

using vesk_ast::Any_Expr_Tag;
using vesk_ast::expr_of;
using vesk_ast::new_from_pos_and_end_node;
using vesk_ast::new_from_positions;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

// ---- Operand directives -------------------------------------------------------------------

enum class Directive_Form {
    Helper_Type,      // #type T
    Bare,             // the directive node alone
    Call,             // the directive called with arguments
    Soa,              // marks the array or pointer type after it
    Simd,             // marks the array type after it
    Partial,          // marks the compound literal after it
    Sparse,           // marks the enumerated array type after it
    Bounds_Check,     // flags the expression after it
    No_Bounds_Check,  // flags the expression after it
    Relative,         // #relative(...) T
    Inlining,         // #force_inline, #force_no_inline
};

constexpr std::array<std::pair<std::string_view, Directive_Form>, 19> DIRECTIVE_FORMS = {{
    {"type", Directive_Form::Helper_Type},
    {"file", Directive_Form::Bare},
    {"line", Directive_Form::Bare},
    {"procedure", Directive_Form::Bare},
    {"caller_location", Directive_Form::Bare},
    {"location", Directive_Form::Call},
    {"load", Directive_Form::Call},
    {"assert", Directive_Form::Call},
    {"defined", Directive_Form::Call},
    {"config", Directive_Form::Call},
    {"soa", Directive_Form::Soa},
    {"simd", Directive_Form::Simd},
    {"partial", Directive_Form::Partial},
    {"sparse", Directive_Form::Sparse},
    {"bounds_check", Directive_Form::Bounds_Check},
    {"no_bounds_check", Directive_Form::No_Bounds_Check},
    {"relative", Directive_Form::Relative},
    {"force_inline", Directive_Form::Inlining},
    {"force_no_inline", Directive_Form::Inlining},
}};

std::optional<Directive_Form> find_directive_form(std::string_view name) {
    for (const auto& [text, form] : DIRECTIVE_FORMS) {
        if (text == name) return form;
    }
    return std::nullopt;
}

// The "#name" node, from the "#" to just after the name.
vesk_ast::Expr* new_directive(const Token& hash, const Token& name) {
    auto* directive = new_from_positions<vesk_ast::Basic_Directive>(hash.pos, end_pos(name));
    directive->tok = hash;
    directive->name = name.text;
    return expr_of(directive);
}

// Sets the `tag` of the type nodes that carry one; false for every other node.
bool set_type_tag(vesk_ast::Expr* target, vesk_ast::Expr* tag) {
    switch (target->derived_expr.tag) {
        case Any_Expr_Tag::Pointer_Type:
            target->derived_expr.get<vesk_ast::Pointer_Type>()->tag = tag;
            return true;
        case Any_Expr_Tag::Array_Type:
            target->derived_expr.get<vesk_ast::Array_Type>()->tag = tag;
            return true;
        case Any_Expr_Tag::Dynamic_Array_Type:
            target->derived_expr.get<vesk_ast::Dynamic_Array_Type>()->tag = tag;
            return true;
        case Any_Expr_Tag::Comp_Lit:
            target->derived_expr.get<vesk_ast::Comp_Lit>()->tag = tag;
            return true;
        default:
            return false;
    }
}

// Whether `e`, its parentheses looked through, is one of `kinds`.
bool unparen_is_any(vesk_ast::Expr* e, std::initializer_list<Any_Expr_Tag> kinds) {
    const vesk_ast::Expr* inner = vesk_ast::unparen_expr(e);
    if (inner == nullptr) return false;
    for (Any_Expr_Tag kind : kinds) {
        if (inner->derived_expr.tag == kind) return true;
    }
    return false;
}

// The expression after a directive, or inside inline assembly, is a value
// even where a type may stand: with `types_allowed` left on, a missing
// operand would stand there as an error node nobody reported ("#foo" alone
// would parse without a message in a type).
vesk_ast::Expr* parse_value_expr(Parse_State& p, bool lhs) {
    Field_Guard values(p.types_allowed, false);
    return parse_expr(p, lhs);
}

vesk_ast::Expr* parse_bounds_check_directive(Parse_State& p, bool lhs, const Token& name, Directive_Form form) {
    vesk_ast::Expr* e = parse_value_expr(p, lhs);
    vesk_ast::Node_State_Flags& flags = e->expr_base.state_flags;
    flags.incl(form == Directive_Form::Bounds_Check ? vesk_ast::Node_State_Flag::Bounds_Check
                                                     : vesk_ast::Node_State_Flag::No_Bounds_Check);
    if (flags.has(vesk_ast::Node_State_Flag::Bounds_Check) && flags.has(vesk_ast::Node_State_Flag::No_Bounds_Check)) {
        error(p, name.pos, "#bounds_check and #no_bounds_check cannot be applied together");
    }
    return e;
}

vesk_ast::Expr* parse_operand_directive(Parse_State& p, bool lhs) {
    const Token hash = expect_token(p, Token_Kind::Hash);
    // Whatever stands after the "#" is taken as the name, reported when it is no identifier.
    const Token name = expect_token(p, Token_Kind::Ident);

    const std::optional<Directive_Form> form = find_directive_form(name.text);
    if (!form) {
        vesk_ast::Expr* e = parse_value_expr(p, lhs);
        auto* tag = new_from_positions<vesk_ast::Tag_Expr>(hash.pos, e->expr_base.end);
        tag->op = hash;
        tag->name = name.text;
        tag->expr = e;
        return expr_of(tag);
    }

    switch (*form) {
        case Directive_Form::Helper_Type: {
            vesk_ast::Expr* type = parse_type(p);
            auto* helper = new_from_pos_and_end_node<vesk_ast::Helper_Type>(hash.pos, type);
            helper->tok = Token_Kind::Hash;
            helper->type = type;
            return expr_of(helper);
        }
        case Directive_Form::Bare:
            return new_directive(hash, name);
        case Directive_Form::Call:
            return parse_call_expr(p, new_directive(hash, name));
        case Directive_Form::Soa: {
            vesk_ast::Expr* directive = new_directive(hash, name);
            vesk_ast::Expr* type = parse_type(p);
            if (unparen_is_any(type, {Any_Expr_Tag::Pointer_Type, Any_Expr_Tag::Array_Type,
                                      Any_Expr_Tag::Dynamic_Array_Type})) {
                set_type_tag(vesk_ast::unparen_expr(type), directive);
            } else {
                error(p, type->expr_base.pos, "expected an array or pointer type after #{}", name.text);
            }
            return type;
        }
        case Directive_Form::Simd: {
            vesk_ast::Expr* directive = new_directive(hash, name);
            vesk_ast::Expr* type = parse_type(p);
            if (unparen_is_any(type, {Any_Expr_Tag::Array_Type})) {
                set_type_tag(vesk_ast::unparen_expr(type), directive);
            } else {
                error(p, type->expr_base.pos, "expected an array type after #{}", name.text);
            }
            return type;
        }
        case Directive_Form::Partial: {
            vesk_ast::Expr* directive = new_directive(hash, name);
            vesk_ast::Expr* e = parse_value_expr(p, lhs);
            if (unparen_is_any(e, {Any_Expr_Tag::Comp_Lit})) {
                set_type_tag(vesk_ast::unparen_expr(e), directive);
            } else if (unparen_is_any(e, {Any_Expr_Tag::Array_Type})) {
                set_type_tag(vesk_ast::unparen_expr(e), directive);
                error(p, hash.pos, "#{} has been replaced with #sparse for non-contiguous enumerated array types",
                      name.text);
            } else {
                error(p, hash.pos, "expected a compound literal after #{}", name.text);
            }
            return e;
        }
        case Directive_Form::Sparse: {
            vesk_ast::Expr* directive = new_directive(hash, name);
            vesk_ast::Expr* type = parse_type(p);
            if (unparen_is_any(type, {Any_Expr_Tag::Array_Type})) {
                set_type_tag(vesk_ast::unparen_expr(type), directive);
            } else {
                error(p, hash.pos, "expected an enumerated array type after #{}", name.text);
            }
            return type;
        }
        case Directive_Form::Bounds_Check:
        case Directive_Form::No_Bounds_Check:
            return parse_bounds_check_directive(p, lhs, name, *form);
        case Directive_Form::Relative: {
            vesk_ast::Expr* tag = parse_call_expr(p, new_directive(hash, name));
            vesk_ast::Expr* type = parse_type(p);
            auto* relative = new_from_pos_and_end_node<vesk_ast::Relative_Type>(hash.pos, type);
            relative->tag = tag;
            relative->type = type;
            return expr_of(relative);
        }
        case Directive_Form::Inlining:
            return parse_inlining_operand(p, lhs, name);
    }
    return nullptr;  // unreachable: every form returned above
}

// ---- Inline assembly ------------------------------------------------------------------------

enum class Asm_Option { Side_Effects, Align_Stack, Att, Intel };

constexpr std::array<std::pair<std::string_view, Asm_Option>, 4> ASM_OPTIONS = {{
    {"side_effects", Asm_Option::Side_Effects},
    {"align_stack", Asm_Option::Align_Stack},
    {"att", Asm_Option::Att},
    {"intel", Asm_Option::Intel},
}};

std::optional<Asm_Option> find_asm_option(std::string_view text) {
    for (const auto& [name, option] : ASM_OPTIONS) {
        if (name == text) return option;
    }
    return std::nullopt;
}

vesk_ast::Expr* parse_inline_asm(Parse_State& p) {
    const Token tok = expect_token(p, Token_Kind::Asm);
    runtime::Dynamic_Array<vesk_ast::Expr*> param_types;
    param_types.allocator = runtime::context().allocator;
    vesk_ast::Expr* return_type = nullptr;
    if (allow_token(p, Token_Kind::Open_Paren)) {
        while (p.current_token.kind != Token_Kind::Close_Paren && p.current_token.kind != Token_Kind::EOF_) {
            must_allocate(runtime::append(param_types, parse_type(p)), "parse_inline_asm: out of memory");
            if (p.current_token.kind != Token_Kind::Comma) break;
            advance_token(p);
        }
        expect_token(p, Token_Kind::Close_Paren);
        if (allow_token(p, Token_Kind::Arrow_Right)) return_type = parse_type(p);
    }

    bool has_side_effects = false;
    bool is_align_stack = false;
    vesk_ast::Inline_Asm_Dialect dialect = vesk_ast::Inline_Asm_Dialect::Default;
    while (allow_token(p, Token_Kind::Hash)) {
        if (p.current_token.kind != Token_Kind::Ident) {
            // Nothing is consumed: the loop goes on only if another "#" stands here.
            error(p, p.current_token.pos, "expected an identifier after hash");
            continue;
        }
        const Token option = advance_token(p);
        const std::optional<Asm_Option> known = find_asm_option(option.text);
        if (!known) continue;  // an unknown option is ignored
        switch (*known) {
            case Asm_Option::Side_Effects:
                if (has_side_effects) error(p, tok.pos, "duplicate directive on inline asm expression: '#side_effects'");
                has_side_effects = true;
                break;
            case Asm_Option::Align_Stack:
                if (is_align_stack) error(p, tok.pos, "duplicate directive on inline asm expression: '#align_stack'");
                is_align_stack = true;
                break;
            case Asm_Option::Att:
                if (dialect == vesk_ast::Inline_Asm_Dialect::ATT) {
                    error(p, tok.pos, "duplicate directive on inline asm expression: '#att'");
                } else if (dialect == vesk_ast::Inline_Asm_Dialect::Intel) {
                    error(p, tok.pos, "conflicting asm dialects");
                } else {
                    dialect = vesk_ast::Inline_Asm_Dialect::ATT;
                }
                break;
            case Asm_Option::Intel:
                if (dialect == vesk_ast::Inline_Asm_Dialect::Intel) {
                    error(p, tok.pos, "duplicate directive on inline asm expression: '#intel'");
                } else if (dialect == vesk_ast::Inline_Asm_Dialect::ATT) {
                    error(p, tok.pos, "conflicting asm dialects");
                } else {
                    dialect = vesk_ast::Inline_Asm_Dialect::Intel;
                }
                break;
        }
    }

    skip_possible_newline_for_literal(p);
    const Token open = expect_token(p, Token_Kind::Open_Brace);
    vesk_ast::Expr* asm_string = parse_value_expr(p, false);
    expect_token(p, Token_Kind::Comma);
    vesk_ast::Expr* constraints_string = parse_value_expr(p, false);
    allow_token(p, Token_Kind::Comma);
    const Token close = expect_closing_brace_of_field_list(p);

    auto* inline_asm = new_from_positions<vesk_ast::Inline_Asm_Expr>(tok.pos, end_pos(close));
    inline_asm->tok = tok;
    inline_asm->param_types = param_types.slice();
    inline_asm->return_type = return_type;
    inline_asm->has_side_effects = has_side_effects;
    inline_asm->is_align_stack = is_align_stack;
    inline_asm->dialect = dialect;
    inline_asm->open = open.pos;
    inline_asm->asm_string = asm_string;
    inline_asm->constraints_string = constraints_string;
    inline_asm->close = close.pos;
    return expr_of(inline_asm);
}

}  // namespace

vesk_ast::Expr* parse_directive_operand(Parse_State& p, bool lhs) {
    if (p.current_token.kind == Token_Kind::Asm) return parse_inline_asm(p);
    return parse_operand_directive(p, lhs);
}

}  // namespace vesk_parser
