#include "core/vesk/parser/internal/parse_file.h"

#include "core/runtime/context.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/recovery.h"
#include "core/vesk/parser/internal/stmt.h"
#include "core/vesk/parser/internal/token_stream.h"
#include "core/vesk/parser/parser.h"

namespace vesk_parser {

using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

Parse_State default_parser(Parse_Options options) {
    Parse_State p{};
    p.parse_options = options;
    p.warning_hook = default_warning_handler;
    p.error_hook = default_error_handler;
    return p;
}

bool is_package_name_reserved(std::string_view name) { return name == "builtin" || name == "intrinsics"; }

void keep_top_level_stmt(Parse_State& p, vesk_ast::File* file, vesk_ast::Stmt* stmt) {
    if (stmt == nullptr || vesk_ast::as<vesk_ast::Empty_Stmt>(stmt) != nullptr) return;
    must_allocate(runtime::append(file->decls, stmt), "parse_file: out of memory for the declarations");
    const auto* expr_stmt = vesk_ast::as<vesk_ast::Expr_Stmt>(stmt);
    if (expr_stmt != nullptr && vesk_ast::as<vesk_ast::Proc_Lit>(expr_stmt->expr) != nullptr) {
        error(p, stmt->stmt_base.pos, "procedure literal evaluated but not used");
    }
}

namespace {

// The per-file part of the state; options, hooks, counts and recovery
// bookkeeping carry over from file to file.
void reset_for_file(Parse_State& p, vesk_ast::File* file) {
    p.previous_token = Token{};
    p.current_token = Token{};
    p.expression_depth = 0;
    p.ranges_allowed = false;
    p.in_operator_allowed = false;
    p.inside_foreign_block = false;
    p.types_allowed = false;
    p.inside_type = false;
    p.preceding_comment = nullptr;
    p.trailing_comment = nullptr;

    p.scanner.scan_options.bits |= vesk_tokenizer::Scan_Options{vesk_tokenizer::Scan_Option::Auto_Semicolons}.bits;
    p.current_file = file;
    vesk_tokenizer::init(p.scanner, file->src, file->fullpath, p.error_hook);
}

void check_package_name(Parse_State& p, const vesk_ast::File* file, const Token& name) {
    if (name.kind != Token_Kind::Ident) return;
    if (name.text == "_") {
        error(p, name.pos, "invalid package name '_'");
        return;
    }
    const bool runtime_name_taken =
        name.text == "runtime" && file->pkg != nullptr && file->pkg->kind != vesk_ast::Package_Kind::Runtime;
    if (is_package_name_reserved(name.text) || runtime_name_taken) {
        error(p, name.pos, "use of reserved package name '{}'", name.text);
    }
}

}  // namespace

bool parse_file(Parse_State& p, vesk_ast::File* file) {
    reset_for_file(p, file);

    // Empty text, a lone byte order mark, or NUL first: nothing to parse.
    if (p.scanner.current_rune <= 0) return true;

    advance_token(p);
    vesk_ast::Comment_Group* docs = p.preceding_comment;

    const Token keyword = expect_token(p, Token_Kind::Package);
    file->pkg_token = keyword;
    if (keyword.kind != Token_Kind::Package) return false;

    const Token name = expect_token_after(p, Token_Kind::Ident, "package");
    check_package_name(p, file, name);
    file->pkg_name = name.text;

    // The declaration spans the package name alone.
    auto* decl = vesk_ast::new_from_positions<vesk_ast::Package_Decl>(name.pos, end_pos(p.previous_token));
    decl->docs = docs;
    decl->token = keyword;
    decl->name = name.text;
    decl->comment = p.trailing_comment;
    file->pkg_decl = decl;
    file->docs = docs;

    expect_semicolon(p, vesk_ast::base_node(decl));

    // Errors counted on the file before this call count too.
    if (file->syntax_error_count > 0) return false;

    file->decls = runtime::make_dynamic_array<vesk_ast::Stmt*>(0, runtime::context().allocator).value;
    while (p.current_token.kind != Token_Kind::EOF_) keep_top_level_stmt(p, file, parse_stmt(p));
    return true;
}

}  // namespace vesk_parser
