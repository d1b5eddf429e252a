// Import declarations, recorded on the file they stand in.

#include "core/runtime/slice.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/ident.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/recovery.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

vesk_ast::Import_Decl* parse_import_decl(Parse_State& p, Import_Decl_Kind kind) {
    vesk_ast::Comment_Group* docs = p.preceding_comment;
    const Token import_tok = expect_token(p, Token_Kind::Import);

    // Without an alias the name is an empty token placed where the alias would stand.
    Token name{};
    if (p.current_token.kind == Token_Kind::Ident) {
        name = advance_token(p);
    } else {
        name.pos = p.current_token.pos;
    }
    if (kind == Import_Decl_Kind::Standard && is_blank_ident_token(name)) {
        error(p, name.pos, "illegal import name: '_'");
    }

    const Token relpath = expect_token_after(p, Token_Kind::String, "import");

    auto* decl = vesk_ast::new_from_positions<vesk_ast::Import_Decl>(import_tok.pos, end_pos(relpath));
    decl->docs = docs;
    decl->is_using = kind == Import_Decl_Kind::Using;
    decl->import_tok = import_tok;
    decl->name = name;
    decl->relpath = relpath;
    decl->fullpath = relpath.text;

    if (p.enclosing_procedure != nullptr) {
        error(p, import_tok.pos, "import declarations cannot be used within a procedure, it must be done at the file scope");
    } else {
        must_allocate(runtime::append(p.current_file->imports, decl), "parse_import_decl: out of memory");
    }

    expect_semicolon(p, vesk_ast::base_node(decl));
    decl->comment = p.trailing_comment;
    return decl;
}

}  // namespace vesk_parser
