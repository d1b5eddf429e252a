#include "core/vesk/parser/internal/ident.h"

#include "core/runtime/context.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_tokenizer::Pos;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

bool is_blank_ident_string(std::string_view name) { return name == "_"; }

bool is_blank_ident_token(const Token& tok) {
    return tok.kind == Token_Kind::Ident && is_blank_ident_string(tok.text);
}

bool is_blank_ident_node(const vesk_ast::Node* node) {
    const auto* ident = vesk_ast::as<vesk_ast::Ident>(node);
    return ident == nullptr || is_blank_ident_string(ident->name);
}

vesk_ast::Ident* new_blank_ident(Parse_State&, const Pos& pos) {
    auto* ident = vesk_ast::new_from_positions<vesk_ast::Ident>(pos, pos);
    ident->name = "_";
    return ident;
}

vesk_ast::Ident* parse_ident(Parse_State& p) {
    const Token tok = p.current_token;
    std::string_view name = "_";
    if (tok.kind == Token_Kind::Ident) {
        name = tok.text;
        advance_token(p);
    } else {
        expect_token(p, Token_Kind::Ident);
    }
    auto* ident = vesk_ast::new_from_positions<vesk_ast::Ident>(tok.pos, end_pos(tok));
    ident->name = name;
    return ident;
}

runtime::Slice<vesk_ast::Expr*> parse_ident_list(Parse_State& p, bool allow_poly_names) {
    runtime::Dynamic_Array<vesk_ast::Expr*> list;
    list.allocator = runtime::context().allocator;
    for (;;) {
        if (allow_poly_names && p.current_token.kind == Token_Kind::Dollar) {
            const Token dollar = advance_token(p);
            vesk_ast::Ident* ident = parse_ident(p);
            if (is_blank_ident_string(ident->name)) {
                error(p, ident->node.expr_base.pos, "invalid polymorphic type definition with a blank identifier");
            }
            auto* poly = vesk_ast::new_from_positions<vesk_ast::Poly_Type>(dollar.pos, ident->node.expr_base.end);
            poly->type = ident;
            must_allocate(runtime::append(list, vesk_ast::expr_of(poly)), "parse_ident_list: out of memory");
        } else {
            must_allocate(runtime::append(list, vesk_ast::expr_of(parse_ident(p))), "parse_ident_list: out of memory");
        }
        if (p.current_token.kind != Token_Kind::Comma) break;
        advance_token(p);
    }
    return list.slice();
}

}  // namespace vesk_parser
