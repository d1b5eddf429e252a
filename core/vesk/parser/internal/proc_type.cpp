// Procedure signatures: the calling convention, parameters and results after
// "proc", the '#' tags after a signature, and the inlining requests that
// apply to the procedure literal or call after them.

#include "core/runtime/context.h"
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

using vesk_ast::Expr;
using vesk_ast::expr_of;
using vesk_ast::Proc_Calling_Convention;
using vesk_ast::Proc_Inlining;
using vesk_ast::Proc_Tag;
using vesk_ast::Proc_Tags;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

// Whether a parameter makes its procedure type generic: a '$' type, or a '$' name.
bool is_poly_param(const vesk_ast::Field* param) {
    if (param->type == nullptr) return false;
    if (vesk_ast::as<vesk_ast::Poly_Type>(param->type) != nullptr) return true;
    for (const Expr* name : param->names) {
        if (vesk_ast::as<vesk_ast::Poly_Type>(name) != nullptr) return true;
    }
    return false;
}

struct Proc_Tag_Name {
    std::string_view name;
    Proc_Tag tag;
};

constexpr Proc_Tag_Name proc_tag_names[] = {
    {"bounds_check", Proc_Tag::Bounds_Check},
    {"no_bounds_check", Proc_Tag::No_Bounds_Check},
    {"optional_ok", Proc_Tag::Optional_Ok},
    {"optional_allocator_error", Proc_Tag::Optional_Allocator_Error},
};

// Reports to the hook alone: this message is not counted as a syntax error.
template <class... Args>
void report_uncounted(Parse_State& p, const vesk_tokenizer::Pos& pos, fmt::format_string<Args...> format,
                      const Args&... args) {
    if (p.error_hook == nullptr) return;
    p.error_hook(pos, fmt::string_view(format), fmt::format_args(fmt::make_format_args(args...)));
}

Proc_Inlining requested_inlining(const Token& tok) {
    switch (tok.kind) {
        case Token_Kind::Ident:
            if (tok.text == "force_inline") return Proc_Inlining::Inline;
            if (tok.text == "force_no_inline") return Proc_Inlining::No_Inline;
            return Proc_Inlining::None;
        case Token_Kind::Inline:
            return Proc_Inlining::Inline;
        case Token_Kind::No_Inline:
            return Proc_Inlining::No_Inline;
        default:
            return Proc_Inlining::None;
    }
}

}  // namespace

vesk_ast::Proc_Type* parse_proc_type(Parse_State& p, Token tok) {
    Proc_Calling_Convention convention{};
    if (p.current_token.kind == Token_Kind::String) {
        const Token str = expect_token(p, Token_Kind::String);
        convention = string_to_calling_convention(str.text);
        if (convention.tag == vesk_ast::Proc_Calling_Convention_Tag::None) {
            error(p, str.pos, "unknown calling convention '{}'", str.text);
        }
    }
    if (convention.tag == vesk_ast::Proc_Calling_Convention_Tag::None && p.inside_foreign_block) {
        convention = vesk_ast::calling_convention_extra(vesk_ast::Proc_Calling_Convention_Extra::Foreign_Block_Default);
    }

    expect_token(p, Token_Kind::Open_Paren);
    vesk_ast::Field_List* params = nullptr;
    {
        Field_Guard depth(p.expression_depth, p.expression_depth + 1);
        params = parse_field_list(p, Token_Kind::Close_Paren, Param_List_Flags).list;
    }
    expect_closing_parentheses_of_field_list(p);

    const Proc_Results results = parse_results(p);

    bool generic = false;
    for (const vesk_ast::Field* param : params->list) {
        if (is_poly_param(param)) {
            generic = true;
            break;
        }
    }

    auto* type = vesk_ast::new_from_positions<vesk_ast::Proc_Type>(tok.pos, end_pos(p.previous_token));
    type->tok = tok;
    type->calling_convention = convention;
    type->params = params;
    type->results = results.results;
    type->generic = generic;
    type->diverging = results.diverging;
    return type;
}

Proc_Calling_Convention string_to_calling_convention(std::string_view text) {
    if (text.empty() || (text.front() != '"' && text.front() != '`')) return {};
    if (text.size() == 2) return {};
    return vesk_ast::calling_convention_string(text);
}

Proc_Results parse_results(Parse_State& p) {
    if (!allow_token(p, Token_Kind::Arrow_Right)) return {nullptr, false};
    if (allow_token(p, Token_Kind::Not)) return {nullptr, true};
    if (p.current_token.kind == Token_Kind::Open_Paren) {
        expect_token(p, Token_Kind::Open_Paren);
        vesk_ast::Field_List* list = parse_field_list(p, Token_Kind::Close_Paren, Result_List_Flags).list;
        expect_token_after(p, Token_Kind::Close_Paren, "parameter list");
        return {list, false};
    }
    Expr* type = parse_type(p);
    vesk_ast::Field* field = new_ast_field({}, type, nullptr);
    auto made = runtime::make_slice<vesk_ast::Field*>(1, runtime::context().allocator);
    must_allocate(made.error, "parse_results: out of memory");
    made.value[0] = field;
    auto* list = vesk_ast::new_from_positions<vesk_ast::Field_List>(field->node.pos, field->node.end);
    list->list = made.value;
    return {list, false};
}

Proc_Tags parse_proc_tags(Parse_State& p) {
    Proc_Tags tags;
    while (p.current_token.kind == Token_Kind::Hash) {
        expect_token(p, Token_Kind::Hash);
        const Token name = expect_token(p, Token_Kind::Ident);
        for (const Proc_Tag_Name& entry : proc_tag_names) {
            if (entry.name == name.text) tags.incl(entry.tag);
        }
    }
    if (tags.has(Proc_Tag::Bounds_Check) && tags.has(Proc_Tag::No_Bounds_Check)) {
        report_uncounted(p, p.current_token.pos,
                         "#bounds_check and #no_bounds_check applied to the same procedure type");
    }
    return tags;
}

Expr* parse_inlining_operand(Parse_State& p, bool lhs, Token tok) {
    Expr* expr = parse_unary_expr(p, lhs);
    const Proc_Inlining request = requested_inlining(tok);
    Expr* e = vesk_ast::strip_or_return_expr(expr);

    if (auto* lit = vesk_ast::as<vesk_ast::Proc_Lit>(e)) {
        if (lit->inlining != Proc_Inlining::None && lit->inlining != request) {
            error(p, expr->expr_base.pos, "both 'inline' and 'no_inline' cannot be applied to a procedure literal");
        }
        lit->inlining = request;
        return expr;
    }
    if (auto* call = vesk_ast::as<vesk_ast::Call_Expr>(e)) {
        if (call->inlining != Proc_Inlining::None && call->inlining != request) {
            error(p, expr->expr_base.pos, "both 'inline' and 'no_inline' cannot be applied to a procedure call");
        }
        call->inlining = request;
        return expr;
    }
    error(p, tok.pos, "'{}' must be followed by a procedure literal or call", tok.text);
    // With no operand at all (possible only where a type may stand) the error
    // expression covers the request alone.
    if (expr == nullptr) return expr_of(vesk_ast::new_from_positions<vesk_ast::Bad_Expr>(tok.pos, end_pos(tok)));
    return expr_of(vesk_ast::new_from_pos_and_end_node<vesk_ast::Bad_Expr>(tok.pos, expr));
}

}  // namespace vesk_parser
