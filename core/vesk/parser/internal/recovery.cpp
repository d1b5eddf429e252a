#include "core/vesk/parser/internal/recovery.h"

#include "core/vesk/ast/ast.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::Any_Node_Tag;
using vesk_tokenizer::Pos;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

bool is_non_inserted_semicolon(const Token& tok) {
    return tok.kind == Token_Kind::Semicolon && !vesk_tokenizer::is_newline(tok);
}

bool is_semicolon_optional_for_node(const Parse_State& p, const vesk_ast::Node* node) {
    if (node == nullptr) return false;
    if (p.parse_options.has(Parse_Option::Relaxed_Semicolons)) return true;

    switch (node->derived.tag) {
        case Any_Node_Tag::Empty_Stmt:
        case Any_Node_Tag::Block_Stmt:
        case Any_Node_Tag::If_Stmt:
        case Any_Node_Tag::When_Stmt:
        case Any_Node_Tag::For_Stmt:
        case Any_Node_Tag::Range_Stmt:
        case Any_Node_Tag::Inline_Range_Stmt:
        case Any_Node_Tag::Switch_Stmt:
        case Any_Node_Tag::Type_Switch_Stmt:
        case Any_Node_Tag::Proc_Lit:
        case Any_Node_Tag::Package_Decl:
        case Any_Node_Tag::Import_Decl:
        case Any_Node_Tag::Foreign_Import_Decl:
            return true;

        // Type declarations end with their closing brace at file scope only.
        case Any_Node_Tag::Struct_Type:
        case Any_Node_Tag::Union_Type:
        case Any_Node_Tag::Enum_Type:
        case Any_Node_Tag::Bit_Set_Type:
        case Any_Node_Tag::Bit_Field_Type:
            return p.enclosing_procedure == nullptr;

        case Any_Node_Tag::Helper_Type:
            return is_semicolon_optional_for_node(p, vesk_ast::base_node(node->derived.get<vesk_ast::Helper_Type>()->type));
        case Any_Node_Tag::Distinct_Type:
            return is_semicolon_optional_for_node(p, vesk_ast::base_node(node->derived.get<vesk_ast::Distinct_Type>()->type));
        case Any_Node_Tag::Pointer_Type:
            return is_semicolon_optional_for_node(p, vesk_ast::base_node(node->derived.get<vesk_ast::Pointer_Type>()->elem));
        case Any_Node_Tag::Foreign_Block_Decl:
            return is_semicolon_optional_for_node(p, vesk_ast::base_node(node->derived.get<vesk_ast::Foreign_Block_Decl>()->body));

        case Any_Node_Tag::Value_Decl: {
            const auto* decl = node->derived.get<vesk_ast::Value_Decl>();
            if (decl->is_mutable || decl->values.len == 0) return false;
            return is_semicolon_optional_for_node(p, vesk_ast::base_node(decl->values[decl->values.len - 1]));
        }

        default:
            return false;
    }
}

void expect_semicolon_newline_error(Parse_State& p, const Token& semicolon, const vesk_ast::Node* node) {
    if (p.parse_options.has(Parse_Option::Relaxed_Semicolons)) return;
    if (!vesk_tokenizer::is_newline(semicolon)) return;
    if (is_semicolon_optional_for_node(p, node)) return;
    Pos pos = semicolon.pos;
    pos.column -= 1;
    error(p, pos, "expected ';', got newline");
}

bool expect_semicolon(Parse_State& p, const vesk_ast::Node* node) {
    if (p.current_token.kind == Token_Kind::Semicolon) {
        const Token semicolon = advance_token(p);
        expect_semicolon_newline_error(p, semicolon, node);
        return true;
    }
    if (p.previous_token.kind == Token_Kind::Semicolon) {
        // The statement's own parser consumed it already.
        expect_semicolon_newline_error(p, p.previous_token, node);
        return true;
    }
    if (p.current_token.kind == Token_Kind::EOF_) return true;
    if (node != nullptr) {
        switch (p.current_token.kind) {
            case Token_Kind::Close_Paren:
            case Token_Kind::Close_Brace:
            case Token_Kind::Else:
                return true;
            default:
                break;
        }
        if (is_semicolon_optional_for_node(p, node)) return true;
    }
    error(p, p.previous_token.pos, "expected ';', got {}", vesk_tokenizer::token_to_string(p.current_token));
    fix_advance_to_next_stmt(p);
    return false;
}

namespace {

bool is_synchronising_keyword(Token_Kind kind) {
    switch (kind) {
        case Token_Kind::Hash:
        case Token_Kind::Import:
        case Token_Kind::Foreign:
        case Token_Kind::Package:
        case Token_Kind::When:
        case Token_Kind::If:
        case Token_Kind::For:
        case Token_Kind::Switch:
        case Token_Kind::Break:
        case Token_Kind::Continue:
        case Token_Kind::Fallthrough:
        case Token_Kind::Defer:
        case Token_Kind::Return:
        case Token_Kind::Using:
            return true;
        default:
            return false;
    }
}

// Numbers first: the recorded position may name a file parsed earlier, whose
// path need not be read unless everything else matches.
bool same_position(const Pos& a, const Pos& b) {
    return a.offset == b.offset && a.line == b.line && a.column == b.column && a.file == b.file;
}

}  // namespace

void fix_advance_to_next_stmt(Parse_State& p) {
    for (;;) {
        const Token& tok = p.current_token;
        if (tok.kind == Token_Kind::EOF_ || tok.kind == Token_Kind::Semicolon) return;
        if (is_synchronising_keyword(tok.kind)) {
            if (same_position(tok.pos, p.resync_pos) && p.resync_count < 10) {
                p.resync_count += 1;
                return;
            }
            if (tok.pos.offset > p.resync_pos.offset) {
                p.resync_pos = tok.pos;
                p.resync_count = 0;
                return;
            }
        }
        advance_token(p);
    }
}

}  // namespace vesk_parser
