// Import declarations: their fields, where they are recorded, and their errors.

#include <string>
#include <vector>

#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/stmt_test_support.h"

namespace vesk_parser::test {
namespace {

using vesk_tokenizer::Token_Kind;

const Stmt_Setup file_scope{false, 0};

TEST_F(Stmt_Test, ImportForms) {
    run_stmt_cases({
        {"import \"core:fmt\"", "(import \"core:fmt\")", {}, file_scope},
        {"import f \"core:fmt\"", "(import f \"core:fmt\")", {}, file_scope},
        {"using import \"core:fmt\"", "(using import \"core:fmt\")", {}, file_scope},
        {"import `raw/path`", "(import `raw/path`)", {}, file_scope},
        {"import _ \"x\"", "(import _ \"x\")", {{1, 8, "illegal import name: '_'"}}, file_scope},
        {"using import _ \"x\"", "(using import _ \"x\")", {}, file_scope},
        // Whatever stands in place of the path is reported, consumed and kept as the path.
        {"import 5", "(import 5)", {{1, 8, "expected 'string' after import, got 'integer'"}}, file_scope},
        {"import fmt", "(import fmt \n)", {{1, 11, "expected 'string' after import, got 'newline'"}}, file_scope},
        {"import \"a\" \"b\"", "(import \"a\") | (expr \"b\")", {}, file_scope},
        // An import needs no semicolon even when strict; the string after it is the next statement.
        {"import \"a\" \"b\"", "(import \"a\") | (expr \"b\")", {{1, 14, "expected ';', got newline"}},
         Stmt_Setup{false, 0, false}},
    });
    for (const Stmt_Case& c : std::vector<Stmt_Case>{{"import \"a\"", ""}, {"using import \"a\"", ""}}) {
        SCOPED_TRACE(c.src);
        const Stmt_Outcome out = parse(c.src, file_scope);
        EXPECT_EQ(out.file->imports.len, 1);
    }
}

TEST_F(Stmt_Test, ImportFields) {
    Stmt_Outcome out = parse("import \"core:fmt\"", file_scope, true);
    // The declaration starts at `import` and ends just after the closing quote.
    EXPECT_EQ(out.tree, "(import@1:1-1:18 \"core:fmt\")");
    auto* decl = vesk_ast::as<vesk_ast::Import_Decl>(out.stmts.at(0));
    ASSERT_NE(decl, nullptr);
    EXPECT_FALSE(decl->is_using);
    EXPECT_EQ(decl->import_tok.kind, Token_Kind::Import);
    EXPECT_EQ(decl->import_tok.pos.column, 1);
    // Without an alias the name is an empty token where the alias would stand.
    EXPECT_EQ(decl->name.kind, Token_Kind::Invalid);
    EXPECT_EQ(decl->name.text, "");
    EXPECT_EQ(decl->name.pos.column, 8);
    EXPECT_EQ(decl->relpath.kind, Token_Kind::String);
    EXPECT_EQ(decl->relpath.text, "\"core:fmt\"");
    EXPECT_EQ(decl->fullpath, "\"core:fmt\"");
    ASSERT_EQ(out.file->imports.len, 1);
    EXPECT_EQ(out.file->imports[0], decl);

    out = parse("using import f \"a\"", file_scope, true);
    EXPECT_EQ(out.tree, "(using import@1:7-1:19 f \"a\")");
    decl = vesk_ast::as<vesk_ast::Import_Decl>(out.stmts.at(0));
    ASSERT_NE(decl, nullptr);
    EXPECT_TRUE(decl->is_using);
    EXPECT_EQ(decl->name.kind, Token_Kind::Ident);
    EXPECT_EQ(decl->name.text, "f");

    out = parse("import 5", file_scope);
    decl = vesk_ast::as<vesk_ast::Import_Decl>(out.stmts.at(0));
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(decl->relpath.kind, Token_Kind::Integer);
    EXPECT_EQ(decl->fullpath, "5");
}

TEST_F(Stmt_Test, ImportsAreRecordedInOrderAtFileScopeOnly) {
    Stmt_Outcome out = parse("import \"a\"\nimport b \"b\"\nusing import \"c\"", file_scope);
    EXPECT_TRUE(out.diags.empty());
    ASSERT_EQ(out.file->imports.len, 3);
    EXPECT_EQ(out.file->imports[0]->fullpath, "\"a\"");
    EXPECT_EQ(out.file->imports[1]->fullpath, "\"b\"");
    EXPECT_EQ(out.file->imports[2]->fullpath, "\"c\"");

    // Inside a procedure: reported, built and returned, but not recorded.
    out = parse("  import \"x\"");
    EXPECT_EQ(out.tree, "(import \"x\")");
    EXPECT_EQ(out.diags, (std::vector<Short_Diag>{
                             {1, 3, "import declarations cannot be used within a procedure, it must be done at the file scope"}}));
    EXPECT_EQ(out.file->imports.len, 0);
}

TEST_F(Stmt_Test, ImportComments) {
    // A comment after the semicolon is the declaration's when no line follows it directly.
    const Stmt_Outcome out = parse("// the printer\nimport \"core:fmt\"; // for printing\n\nx := 1", file_scope);
    const auto* decl = vesk_ast::as<vesk_ast::Import_Decl>(out.stmts.at(0));
    ASSERT_NE(decl, nullptr);
    ASSERT_NE(decl->docs, nullptr);
    EXPECT_EQ(decl->docs->list[0].text, "// the printer");
    ASSERT_NE(decl->comment, nullptr);
    EXPECT_EQ(decl->comment->list[0].text, "// for printing");
}

// A whole file: imports are recorded on the file and kept in its declarations.
TEST_F(Stmt_Test, FileWithImports) {
    recorded().clear();
    Parse_State p = recording_parser();
    vesk_ast::File* file = make_file("package demo\n\nimport \"core:fmt\"\nimport os \"core:os\"\n\nx := 1\n");
    ASSERT_TRUE(parse_file(p, file));
    EXPECT_TRUE(recorded().empty());
    ASSERT_EQ(file->imports.len, 2);
    ASSERT_EQ(file->decls.len, 3);
    EXPECT_EQ(vesk_ast::stmt_of(file->imports[0]), file->decls[0]);
    EXPECT_EQ(vesk_ast::stmt_of(file->imports[1]), file->decls[1]);
    EXPECT_EQ(file->imports[1]->name.text, "os");
}

}  // namespace
}  // namespace vesk_parser::test
