// Attributes ("@name", "@(...)") and the declarations after `foreign`:
// foreign blocks and foreign imports.

#include "core/runtime/context.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/ident.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/recovery.h"
#include "core/vesk/parser/internal/state_guards.h"
#include "core/vesk/parser/internal/stmt.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::Any_Stmt_Tag;
using vesk_ast::new_from_positions;
using vesk_tokenizer::Pos;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

// The declarations an attribute can belong to keep their attributes and
// documentation in the same two fields.
template <class Decl>
void attach(Decl* decl, vesk_ast::Attribute* attribute, vesk_ast::Comment_Group* docs) {
    if (decl->docs == nullptr) decl->docs = docs;
    must_allocate(runtime::append(decl->attributes, attribute), "parse_attribute: out of memory");
}

}  // namespace

vesk_ast::Stmt* parse_attribute(Parse_State& p, Token tok, Token_Kind open_kind, Token_Kind close_kind,
                                vesk_ast::Comment_Group* docs) {
    runtime::Dynamic_Array<vesk_ast::Expr*> elems;
    elems.allocator = runtime::context().allocator;
    Pos open{};
    Pos close{};
    Pos end{};
    if (p.current_token.kind == Token_Kind::Ident) {
        vesk_ast::Ident* name = parse_ident(p);
        must_allocate(runtime::append(elems, vesk_ast::expr_of(name)), "parse_attribute: out of memory");
        end = name->node.expr_base.end;
    } else {
        open = expect_token(p, open_kind).pos;
        {
            Field_Guard depth(p.expression_depth, p.expression_depth + 1);
            while (p.current_token.kind != close_kind && p.current_token.kind != Token_Kind::EOF_) {
                vesk_ast::Expr* elem = vesk_ast::expr_of(parse_ident(p));
                if (p.current_token.kind == Token_Kind::Eq) {
                    const Token eq = advance_token(p);
                    vesk_ast::Expr* value = parse_value(p);
                    auto* field_value = vesk_ast::new_from_pos_and_end_node<vesk_ast::Field_Value>(elem->expr_base.pos, value);
                    field_value->field = elem;
                    field_value->sep = eq.pos;
                    field_value->value = value;
                    elem = vesk_ast::expr_of(field_value);
                }
                must_allocate(runtime::append(elems, elem), "parse_attribute: out of memory");
                if (!allow_token(p, Token_Kind::Comma)) break;
            }
        }
        const Token close_tok = expect_token_after(p, close_kind, "attribute");
        close = close_tok.pos;
        end = end_pos(close_tok);
    }

    auto* attribute = new_from_positions<vesk_ast::Attribute>(tok.pos, end);
    attribute->tok = tok.kind;
    attribute->open = open;
    attribute->elems = elems.slice();
    attribute->close = close;

    // The declaration may start on the next line.
    skip_possible_newline(p);
    vesk_ast::Stmt* decl = parse_stmt(p);
    // The declaration is complete before the attribute joins it, so attributes
    // written in a row end up innermost first: the last written comes first.
    switch (decl->derived_stmt.tag) {
        case Any_Stmt_Tag::Value_Decl:
            attach(decl->derived_stmt.get<vesk_ast::Value_Decl>(), attribute, docs);
            break;
        case Any_Stmt_Tag::Foreign_Block_Decl:
            attach(decl->derived_stmt.get<vesk_ast::Foreign_Block_Decl>(), attribute, docs);
            break;
        case Any_Stmt_Tag::Foreign_Import_Decl:
            attach(decl->derived_stmt.get<vesk_ast::Foreign_Import_Decl>(), attribute, docs);
            break;
        default: {
            error(p, decl->stmt_base.pos, "expected a value or foreign declaration after an attribute");
            // Nothing refers to the attribute any more; its elements stay with the tree.
            const runtime::Allocator allocator = runtime::context().allocator;
            runtime::free_one(allocator, attribute);
            runtime::destroy(elems);
            break;
        }
    }
    return decl;
}

vesk_ast::Stmt* parse_foreign_block_decl(Parse_State& p) {
    vesk_ast::Stmt* s = parse_stmt(p);
    switch (s->derived_stmt.tag) {
        case Any_Stmt_Tag::Value_Decl:
        case Any_Stmt_Tag::When_Stmt:
            return s;
        case Any_Stmt_Tag::Bad_Stmt:
        case Any_Stmt_Tag::Empty_Stmt:
        case Any_Stmt_Tag::Bad_Decl:
            // Reported where it arose, if at all.
            return nullptr;
        default:
            error(p, s->stmt_base.pos, "foreign blocks only allow procedure and variable declarations");
            return nullptr;
    }
}

vesk_ast::Foreign_Block_Decl* parse_foreign_block(Parse_State& p, Token tok) {
    // Taken after "foreign": a comment before the keyword is not this block's.
    vesk_ast::Comment_Group* docs = p.preceding_comment;
    vesk_ast::Expr* foreign_library = nullptr;
    if (p.current_token.kind == Token_Kind::Open_Brace) {
        auto* blank = new_from_positions<vesk_ast::Ident>(tok.pos, end_pos(tok));
        blank->name = "_";
        foreign_library = vesk_ast::expr_of(blank);
    } else {
        foreign_library = vesk_ast::expr_of(parse_ident(p));
    }

    vesk_ast::Block_Stmt* body = nullptr;
    {
        // Procedure types declared inside take the block's calling convention.
        Field_Guard inside(p.inside_foreign_block, true);
        skip_possible_newline_for_literal(p);
        const Token open = expect_token(p, Token_Kind::Open_Brace);
        runtime::Dynamic_Array<vesk_ast::Stmt*> decls;
        decls.allocator = runtime::context().allocator;
        while (p.current_token.kind != Token_Kind::Close_Brace && p.current_token.kind != Token_Kind::EOF_) {
            if (vesk_ast::Stmt* d = parse_foreign_block_decl(p)) {
                must_allocate(runtime::append(decls, d), "parse_foreign_block: out of memory");
            }
        }
        const Token close = expect_token(p, Token_Kind::Close_Brace);
        body = new_from_positions<vesk_ast::Block_Stmt>(open.pos, end_pos(close));
        body->open = open.pos;
        body->stmts = decls.slice();
        body->close = close.pos;
    }

    auto* block = vesk_ast::new_from_pos_and_end_node<vesk_ast::Foreign_Block_Decl>(tok.pos, body);
    block->docs = docs;
    block->tok = tok;
    block->foreign_library = foreign_library;
    block->body = vesk_ast::stmt_of(body);
    return block;
}

vesk_ast::Stmt* parse_foreign_decl(Parse_State& p) {
    vesk_ast::Comment_Group* docs = p.preceding_comment;
    const Token tok = expect_token(p, Token_Kind::Foreign);

    switch (p.current_token.kind) {
        case Token_Kind::Ident:
        case Token_Kind::Open_Brace:
            return vesk_ast::stmt_of(parse_foreign_block(p, tok));
        case Token_Kind::Import:
            break;
        default:
            // The offending token stays for the statement list to deal with.
            error(p, tok.pos, "invalid foreign declaration");
            return vesk_ast::stmt_of(new_from_positions<vesk_ast::Bad_Decl>(tok.pos, end_pos(tok)));
    }

    const Token import_tok = expect_token(p, Token_Kind::Import);
    vesk_ast::Ident* name = nullptr;
    if (p.current_token.kind == Token_Kind::Ident) {
        name = parse_ident(p);
        if (is_blank_ident_node(vesk_ast::base_node(name))) {
            error(p, name->node.expr_base.pos, "illegal foreign import name: '_'");
        }
    }

    runtime::Dynamic_Array<std::string_view> fullpaths;
    fullpaths.allocator = runtime::context().allocator;
    if (allow_token(p, Token_Kind::Open_Brace)) {
        while (p.current_token.kind != Token_Kind::Close_Brace && p.current_token.kind != Token_Kind::EOF_) {
            const Token path = expect_token(p, Token_Kind::String);
            must_allocate(runtime::append(fullpaths, path.text), "parse_foreign_decl: out of memory");
            if (!allow_token(p, Token_Kind::Comma)) break;
        }
        expect_token(p, Token_Kind::Close_Brace);
    } else {
        const Token path = expect_token(p, Token_Kind::String);
        must_allocate(runtime::append(fullpaths, path.text), "parse_foreign_decl: out of memory");
    }
    if (fullpaths.empty()) error(p, import_tok.pos, "foreign import without any paths");

    auto* decl = new_from_positions<vesk_ast::Foreign_Import_Decl>(tok.pos, end_pos(p.previous_token));
    decl->docs = docs;
    decl->foreign_tok = tok;
    decl->import_tok = import_tok;
    decl->name = name;
    decl->fullpaths = fullpaths.slice();
    expect_semicolon(p, vesk_ast::base_node(decl));
    decl->comment = p.trailing_comment;
    return vesk_ast::stmt_of(decl);
}

}  // namespace vesk_parser
