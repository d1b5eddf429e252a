// Entry points of grammar forms that are not parsed yet. Each behaves as the
// parser does for a form it does not know, so that the forms around it parse
// as they will once it is there; each is replaced by the real procedure when
// its form is parsed.

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/clone.h"
#include "core/vesk/parser/diagnostics.h"
#include "core/vesk/parser/grammar.h"
#include "core/vesk/parser/recovery.h"
#include "core/vesk/parser/stmt.h"
#include "core/vesk/parser/token_stream.h"

namespace vesk_parser {

// Not parsed yet: attributes. The "@" is reported as a token that starts no
// statement, and the stream resynchronised.
vesk_ast::Stmt* parse_attribute(Parse_State& p, vesk_tokenizer::Token tok, vesk_tokenizer::Token_Kind,
                                vesk_tokenizer::Token_Kind, vesk_ast::Comment_Group*) {
    error(p, tok.pos, "expected a statement, got {}", vesk_tokenizer::token_to_string(tok));
    fix_advance_to_next_stmt(p);
    return vesk_ast::stmt_of(vesk_ast::new_from_positions<vesk_ast::Bad_Stmt>(tok.pos, end_pos(tok)));
}

// Not parsed yet: foreign blocks and imports. `foreign` starts no statement.
vesk_ast::Stmt* parse_foreign_decl(Parse_State& p) { return parse_unknown_stmt(p); }

}  // namespace vesk_parser
