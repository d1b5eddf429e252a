// Entry points of grammar forms that are not parsed yet. Each behaves as the
// parser does for a form it does not know, so that the forms around it parse
// as they will once it is there; each is replaced by the real procedure when
// its form is parsed.

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/clone.h"
#include "core/vesk/parser/diagnostics.h"
#include "core/vesk/parser/grammar.h"
#include "core/vesk/parser/token_stream.h"

namespace vesk_parser {

// Not parsed yet: types. Nothing starts a type, so this is the report for a
// missing one; the token stays current for the caller's own expectations.
vesk_ast::Expr* parse_type(Parse_State& p) {
    const vesk_tokenizer::Token tok = p.current_token;
    error(p, tok.pos, "expected a type");
    return vesk_ast::expr_of(vesk_ast::new_from_positions<vesk_ast::Bad_Expr>(tok.pos, end_pos(tok)));
}

// Not parsed yet: procedure literals, procedure types and groups, and the
// inlining keywords. Starts no operand.
vesk_ast::Expr* parse_proc_operand(Parse_State&, bool) { return nullptr; }

// Not parsed yet: struct, union, enum, bit_set and bit_field types. Starts no operand.
vesk_ast::Expr* parse_compound_type_operand(Parse_State&) { return nullptr; }

// Not parsed yet: "#" directives and inline assembly. Starts no operand.
vesk_ast::Expr* parse_directive_operand(Parse_State&, bool) { return nullptr; }

}  // namespace vesk_parser
