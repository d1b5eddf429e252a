// Postfix forms after an operand, and the report of a missing operand.

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/clone.h"
#include "core/vesk/parser/diagnostics.h"
#include "core/vesk/parser/grammar.h"
#include "core/vesk/parser/recovery.h"
#include "core/vesk/parser/token_stream.h"

namespace vesk_parser {

using vesk_tokenizer::Token;

vesk_ast::Expr* parse_atom_expr(Parse_State& p, vesk_ast::Expr* operand, bool) {
    if (operand == nullptr) {
        // In type position the caller decides what a missing type means.
        if (p.types_allowed) return nullptr;
        error(p, p.current_token.pos, "expected an operand");
        fix_advance_to_next_stmt(p);
        const Token at = p.current_token;
        operand = vesk_ast::expr_of(vesk_ast::new_from_positions<vesk_ast::Bad_Expr>(at.pos, end_pos(at)));
    }
    // Not parsed yet: postfix forms (calls, indexing, selectors, dereferences,
    // or_return and the like); the operand ends the atom.
    return operand;
}

}  // namespace vesk_parser
