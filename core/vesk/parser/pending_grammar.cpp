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

// Not parsed yet: procedure literals, procedure types and groups, and the
// inlining keywords. Starts no operand.
vesk_ast::Expr* parse_proc_operand(Parse_State&, bool) { return nullptr; }

// Not parsed yet: "#" directives and inline assembly. Starts no operand.
vesk_ast::Expr* parse_directive_operand(Parse_State&, bool) { return nullptr; }

}  // namespace vesk_parser
