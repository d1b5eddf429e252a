#include "core/vesk/parser/internal/stmt.h"

#include <algorithm>
#include <string_view>

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/ident.h"
#include "core/vesk/parser/internal/nesting.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/recovery.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::Stmt;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

Stmt* new_bad_stmt(const vesk_tokenizer::Pos& pos, const vesk_tokenizer::Pos& end) {
    return vesk_ast::stmt_of(vesk_ast::new_from_positions<vesk_ast::Bad_Stmt>(pos, end));
}

// A statement nested beyond the bound ("{{{{...", "defer defer ...") is
// reported once and skipped whole: brackets opened inside it are skipped with
// their closers, and it ends after a ";" outside them or before a "}" or
// "case" of the enclosing list. Something is consumed unless a "}" or the end
// of file is current (a "case" first is consumed, as the loop of a foreign
// block stops only at "}"), so no statement loop can stall on it.
Stmt* skip_too_deep_stmt(Parse_State& p) {
    const Token start = p.current_token;
    if (!p.nesting_error_reported) error(p, start.pos, "statement is nested too deeply");
    p.nesting_error_reported = true;
    int64_t open_brackets = 0;
    bool skipped = false;
    for (;;) {
        const Token_Kind kind = p.current_token.kind;
        if (kind == Token_Kind::EOF_) break;
        if (open_brackets == 0 && (kind == Token_Kind::Close_Brace || (kind == Token_Kind::Case && skipped))) break;
        // A stray ")" or "]" outside the skipped brackets is skipped like any token.
        open_brackets = std::max<int64_t>(0, open_brackets + bracket_delta(kind));
        advance_token(p);
        skipped = true;
        if (open_brackets == 0 && kind == Token_Kind::Semicolon) break;
    }
    return new_bad_stmt(start.pos, skipped ? end_pos(p.previous_token) : start.pos);
}

// The token kinds that start a simple statement (an expression list first).
bool starts_simple_stmt(Token_Kind kind) {
    switch (kind) {
        case Token_Kind::Inline:
        case Token_Kind::Ident:
        case Token_Kind::Integer:
        case Token_Kind::Float:
        case Token_Kind::Imag:
        case Token_Kind::Rune:
        case Token_Kind::String:
        case Token_Kind::Not:
        case Token_Kind::Pointer:
        case Token_Kind::Add:
        case Token_Kind::Sub:
        case Token_Kind::And:
        case Token_Kind::Xor:
        case Token_Kind::Open_Paren:
        case Token_Kind::Proc:
        case Token_Kind::Context:
        case Token_Kind::Asm:
        case Token_Kind::No_Inline:
            return true;
        default:
            return false;
    }
}

Stmt* parse_defer_stmt(Parse_State& p) {
    const Token tok = advance_token(p);
    Stmt* stmt = parse_stmt(p);
    const vesk_tokenizer::Pos pos = stmt->stmt_base.pos;
    switch (stmt->derived_stmt.tag) {
        case vesk_ast::Any_Stmt_Tag::Empty_Stmt:
            error(p, pos, "empty statement after defer (e.g. ';')");
            break;
        case vesk_ast::Any_Stmt_Tag::Defer_Stmt:
            error(p, pos, "you cannot defer a defer statement");
            stmt = static_cast<vesk_ast::Defer_Stmt*>(stmt->derived_stmt.ptr)->stmt;
            break;
        case vesk_ast::Any_Stmt_Tag::Return_Stmt:
            error(p, pos, "you cannot defer a return statement");
            break;
        default:
            break;
    }
    auto* defer = vesk_ast::new_from_pos_and_end_node<vesk_ast::Defer_Stmt>(tok.pos, stmt);
    defer->stmt = stmt;
    return vesk_ast::stmt_of(defer);
}

Stmt* parse_return_stmt(Parse_State& p) {
    const Token tok = advance_token(p);
    if (p.expression_depth > 0) error(p, tok.pos, "you cannot use a return statement within an expression");

    runtime::Dynamic_Array<vesk_ast::Expr*> results{};
    const Token_Kind kind = p.current_token.kind;
    if (kind != Token_Kind::Semicolon && kind != Token_Kind::Close_Brace) {
        for (;;) {
            must_allocate(runtime::append(results, parse_expr(p, false)), "parse_stmt: out of memory");
            if (!allow_token(p, Token_Kind::Comma)) break;
        }
    }
    const vesk_tokenizer::Pos end = results.len > 0 ? results[results.len - 1]->expr_base.end : end_pos(tok);
    auto* ret = vesk_ast::new_from_positions<vesk_ast::Return_Stmt>(tok.pos, end);
    ret->results = results.slice();
    expect_semicolon(p, vesk_ast::base_node(ret));
    return vesk_ast::stmt_of(ret);
}

Stmt* parse_branch_stmt(Parse_State& p) {
    const Token tok = advance_token(p);
    vesk_ast::Ident* label = nullptr;
    // `fallthrough` takes no label; an identifier after it is left to the semicolon check.
    if (tok.kind != Token_Kind::Fallthrough && p.current_token.kind == Token_Kind::Ident) label = parse_ident(p);
    auto* branch = vesk_ast::new_from_pos_and_end_node<vesk_ast::Branch_Stmt>(tok.pos, label);
    branch->tok = tok;
    branch->label = label;
    expect_semicolon(p, vesk_ast::base_node(branch));
    return vesk_ast::stmt_of(branch);
}

Stmt* parse_using_stmt(Parse_State& p) {
    vesk_ast::Comment_Group* docs = p.preceding_comment;
    const Token tok = expect_token(p, Token_Kind::Using);
    if (p.current_token.kind == Token_Kind::Import) {
        return vesk_ast::stmt_of(parse_import_decl(p, Import_Decl_Kind::Using));
    }

    const runtime::Slice<vesk_ast::Expr*> list = parse_lhs_expr_list(p);
    vesk_ast::Expr* last = list[list.len - 1];
    if (p.current_token.kind != Token_Kind::Colon) {
        expect_semicolon(p, vesk_ast::base_node(last));
        auto* using_stmt = vesk_ast::new_from_pos_and_end_node<vesk_ast::Using_Stmt>(tok.pos, last);
        using_stmt->list = list;
        return vesk_ast::stmt_of(using_stmt);
    }

    expect_token_after(p, Token_Kind::Colon, "identifier list");
    vesk_ast::Decl* decl = parse_value_decl(p, list, docs);
    if (auto* value_decl = vesk_ast::as<vesk_ast::Value_Decl>(decl)) {
        value_decl->is_using = true;
        return vesk_ast::stmt_of(decl);
    }
    error(p, tok.pos, "illegal use of 'using' statement");
    return new_bad_stmt(tok.pos, end_pos(p.previous_token));
}

Stmt* parse_attributed_stmt(Parse_State& p) {
    vesk_ast::Comment_Group* docs = p.preceding_comment;
    const Token at = advance_token(p);
    return parse_attribute(p, at, Token_Kind::Open_Paren, Token_Kind::Close_Paren, docs);
}

Stmt* new_expr_stmt(vesk_ast::Expr* expr) {
    auto* stmt = vesk_ast::new_from_positions<vesk_ast::Expr_Stmt>(expr->expr_base.pos, expr->expr_base.end);
    stmt->expr = expr;
    return vesk_ast::stmt_of(stmt);
}

// `#name` before a statement, or one of the statement-level directive forms.
// The forms that wrap an expression expect no semicolon: the one after them
// is parsed next as an empty statement.
Stmt* parse_directive_stmt(Parse_State& p) {
    const Token hash = expect_token(p, Token_Kind::Hash);
    const Token name = expect_token(p, Token_Kind::Ident);
    const std::string_view word = name.text;

    if (word == "bounds_check" || word == "no_bounds_check") {
        Stmt* stmt = parse_stmt(p);
        stmt->stmt_base.state_flags.incl(word == "bounds_check" ? vesk_ast::Node_State_Flag::Bounds_Check
                                                                : vesk_ast::Node_State_Flag::No_Bounds_Check);
        return stmt;
    }
    if (word == "partial") {
        Stmt* stmt = parse_stmt(p);
        if (auto* s = vesk_ast::as<vesk_ast::Switch_Stmt>(stmt)) {
            s->partial = true;
        } else if (auto* t = vesk_ast::as<vesk_ast::Type_Switch_Stmt>(stmt)) {
            t->partial = true;
        } else {
            error(p, stmt->stmt_base.pos, "#partial can only be applied to a switch statement");
        }
        return stmt;
    }
    if (word == "assert" || word == "panic") {
        auto* directive = vesk_ast::new_from_positions<vesk_ast::Basic_Directive>(hash.pos, end_pos(name));
        directive->tok = hash;
        directive->name = word;
        return new_expr_stmt(parse_call_expr(p, vesk_ast::expr_of(directive)));
    }
    if (word == "force_inline" || word == "force_no_inline") {
        return new_expr_stmt(parse_inlining_operand(p, true, name));
    }
    if (word == "unroll") return parse_unrolled_for_loop(p, name);
    if (word == "reverse") {
        Stmt* stmt = parse_for_stmt(p);
        if (auto* range = vesk_ast::as<vesk_ast::Range_Stmt>(stmt)) {
            range->reverse = true;
        } else {
            error(p, stmt->stmt_base.pos, "#reverse can only be applied to a 'for in' statement");
        }
        return stmt;
    }
    if (word == "include") {
        error(p, name.pos, "#include is not a valid import declaration kind. Did you meant 'import'?");
        return new_bad_stmt(hash.pos, end_pos(name));
    }

    // Any other word tags the statement after it; the rest of that
    // statement's line is skipped.
    Stmt* stmt = parse_stmt(p);
    auto* tag = vesk_ast::new_from_positions<vesk_ast::Tag_Stmt>(hash.pos, stmt->stmt_base.end);
    tag->op = hash;
    tag->name = word;
    tag->stmt = stmt;
    fix_advance_to_next_stmt(p);
    return vesk_ast::stmt_of(tag);
}

Stmt* parse_empty_stmt(Parse_State& p) {
    const Token tok = advance_token(p);
    auto* empty = vesk_ast::new_from_positions<vesk_ast::Empty_Stmt>(tok.pos, end_pos(tok));
    empty->semicolon = tok.pos;
    return vesk_ast::stmt_of(empty);
}

// `else` with no `if` before it: reported, and its branch parsed all the same.
Stmt* parse_unattached_else(Parse_State& p) {
    const Token tok = expect_token(p, Token_Kind::Else);
    error(p, tok.pos, "'else' unattached to an 'if' statement");
    switch (p.current_token.kind) {
        case Token_Kind::If:
            return parse_if_stmt(p);
        case Token_Kind::When:
            return parse_when_stmt(p);
        case Token_Kind::Open_Brace:
            return parse_block_stmt(p, true);
        case Token_Kind::Do:
            advance_token(p);
            return convert_stmt_to_body(p, parse_stmt(p));
        default:
            fix_advance_to_next_stmt(p);
            return new_bad_stmt(tok.pos, end_pos(p.current_token));
    }
}

}  // namespace

Stmt* parse_unknown_stmt(Parse_State& p) {
    const Token tok = advance_token(p);
    error(p, tok.pos, "expected a statement, got {}", vesk_tokenizer::token_to_string(tok));
    fix_advance_to_next_stmt(p);
    return new_bad_stmt(tok.pos, end_pos(tok));
}

Stmt* parse_stmt(Parse_State& p) {
    // Every nesting of statements passes here, so this one bound covers them all.
    Nesting_Guard nesting(p);
    if (nesting.too_deep()) return skip_too_deep_stmt(p);

    const Token_Kind kind = p.current_token.kind;
    if (kind == Token_Kind::Inline && peek_token_kind(p, Token_Kind::For)) {
        const Token inline_tok = expect_token(p, Token_Kind::Inline);
        return parse_unrolled_for_loop(p, inline_tok);
    }
    if (starts_simple_stmt(kind)) {
        Stmt* stmt = parse_simple_stmt(p, Stmt_Allow_Set{Stmt_Allow_Flag::Label});
        // A declaration at statement depth has taken its own semicolon; checking
        // it again would report a missing one twice.
        const bool ended_itself = vesk_ast::as<vesk_ast::Value_Decl>(stmt) != nullptr && p.expression_depth >= 0;
        if (!ended_itself) expect_semicolon(p, vesk_ast::base_node(stmt));
        return stmt;
    }
    switch (kind) {
        case Token_Kind::Foreign:
            return parse_foreign_decl(p);
        case Token_Kind::Import:
            return vesk_ast::stmt_of(parse_import_decl(p, Import_Decl_Kind::Standard));
        case Token_Kind::If:
            return parse_if_stmt(p);
        case Token_Kind::When:
            return parse_when_stmt(p);
        case Token_Kind::For:
            return parse_for_stmt(p);
        case Token_Kind::Switch:
            return parse_switch_stmt(p);
        case Token_Kind::Defer:
            return parse_defer_stmt(p);
        case Token_Kind::Return:
            return parse_return_stmt(p);
        case Token_Kind::Break:
        case Token_Kind::Continue:
        case Token_Kind::Fallthrough:
            return parse_branch_stmt(p);
        case Token_Kind::Using:
            return parse_using_stmt(p);
        case Token_Kind::At:
            return parse_attributed_stmt(p);
        case Token_Kind::Hash:
            return parse_directive_stmt(p);
        case Token_Kind::Open_Brace:
            return parse_block_stmt(p, false);
        case Token_Kind::Semicolon:
            return parse_empty_stmt(p);
        case Token_Kind::Else:
            return parse_unattached_else(p);
        default:
            return parse_unknown_stmt(p);
    }
}

}  // namespace vesk_parser
