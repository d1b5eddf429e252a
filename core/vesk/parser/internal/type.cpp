// Types: an operand with its postfix forms, parsed where a type may stand.

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/state_guards.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_tokenizer::Token;

vesk_ast::Expr* parse_type_or_ident(Parse_State& p) {
    // A negative depth keeps a "{" after the type from starting a compound literal.
    Field_Guard types(p.types_allowed, true);
    Field_Guard inside(p.inside_type, true);
    Field_Guard depth(p.expression_depth, int64_t{-1});
    vesk_ast::Expr* operand = parse_operand(p, true);
    return parse_atom_expr(p, operand, true);
}

vesk_ast::Expr* parse_type(Parse_State& p) {
    if (vesk_ast::Expr* type = parse_type_or_ident(p)) return type;
    // The token stays current: the caller's own expectations deal with it.
    const Token tok = p.current_token;
    error(p, tok.pos, "expected a type");
    return vesk_ast::expr_of(vesk_ast::new_from_positions<vesk_ast::Bad_Expr>(tok.pos, end_pos(tok)));
}

}  // namespace vesk_parser
