// Attributes, foreign blocks and foreign imports: statements parsed from a
// text one by one (as a statement list does), their fields, positions and
// exact diagnostics.

#include <string>
#include <vector>

#include "core/vesk/parser/internal/expr_test_support.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/nesting.h"
#include "core/vesk/parser/internal/stmt.h"

namespace vesk_parser::test {
namespace {

using vesk_ast::as;
using vesk_tokenizer::Pos;
using vesk_tokenizer::Token_Kind;

struct Stmts_Outcome {
    std::vector<vesk_ast::Stmt*> stmts;  ///< every statement but the empty ones
    std::vector<Short_Diag> diags;
    Parse_State state{};
};

class Attribute_Test : public Parser_Test {
protected:
    // Parses statements from `src` until the end of the file, at file scope.
    static Stmts_Outcome parse(std::string_view src) {
        recorded().clear();
        Parse_State p = recording_parser();
        vesk_ast::File* file = make_file(src);
        start(p, file);
        Stmts_Outcome out;
        while (p.current_token.kind != Token_Kind::EOF_) {
            vesk_ast::Stmt* s = parse_stmt(p);
            if (as<vesk_ast::Empty_Stmt>(s) == nullptr) out.stmts.push_back(s);
        }
        out.diags = short_diags();
        EXPECT_EQ(file->syntax_error_count, static_cast<int64_t>(out.diags.size()));
        EXPECT_EQ(p.expression_depth, 0);
        EXPECT_FALSE(p.inside_foreign_block);
        EXPECT_EQ(p.recursion_depth, 0);
        out.state = p;
        return out;
    }

    static std::string span(const vesk_ast::Node& n) {
        return fmt::format("{}:{}-{}:{}", n.pos.line, n.pos.column, n.end.line, n.end.column);
    }
    static std::string at(const Pos& pos) { return fmt::format("{}:{}", pos.line, pos.column); }
};

// The value declaration of a one-statement parse.
vesk_ast::Value_Decl* only_value_decl(const Stmts_Outcome& out) {
    EXPECT_EQ(out.stmts.size(), 1u);
    return out.stmts.empty() ? nullptr : as<vesk_ast::Value_Decl>(out.stmts[0]);
}

// ---- Attributes ------------------------------------------------------------------------

TEST_F(Attribute_Test, NameForm) {
    const Stmts_Outcome out = parse("@test x :: 1");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    vesk_ast::Value_Decl* decl = only_value_decl(out);
    ASSERT_NE(decl, nullptr);
    ASSERT_EQ(decl->attributes.len, 1);
    const vesk_ast::Attribute* attr = decl->attributes[0];
    EXPECT_EQ(attr->tok, Token_Kind::At);
    EXPECT_EQ(span(attr->node), "1:1-1:6");
    EXPECT_EQ(attr->open, Pos{});
    EXPECT_EQ(attr->close, Pos{});
    ASSERT_EQ(attr->elems.len, 1);
    EXPECT_EQ(print_expr(attr->elems[0], true), "test@1:2-1:6");
}

TEST_F(Attribute_Test, ListForm) {
    Stmts_Outcome out = parse("@() x :: 1");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    vesk_ast::Value_Decl* decl = only_value_decl(out);
    ASSERT_NE(decl, nullptr);
    ASSERT_EQ(decl->attributes.len, 1);
    const vesk_ast::Attribute* attr = decl->attributes[0];
    EXPECT_TRUE(attr->elems.empty());
    EXPECT_EQ(at(attr->open), "1:2");
    EXPECT_EQ(at(attr->close), "1:3");
    EXPECT_EQ(span(attr->node), "1:1-1:4");

    out = parse("@(link_name = \"f\", private, size = {1, 2},) x :: 1");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    decl = only_value_decl(out);
    ASSERT_NE(decl, nullptr);
    ASSERT_EQ(decl->attributes.len, 1);
    attr = decl->attributes[0];
    ASSERT_EQ(attr->elems.len, 3);
    EXPECT_EQ(print_expr(attr->elems[0], true), "(=@1:3-1:18 link_name@1:3-1:12 \"f\"@1:15-1:18)");
    EXPECT_EQ(print_expr(attr->elems[1]), "private");
    EXPECT_EQ(print_expr(attr->elems[2]), "(= size (lit nil 1 2))");
    const auto* fv = as<vesk_ast::Field_Value>(attr->elems[0]);
    ASSERT_NE(fv, nullptr);
    EXPECT_EQ(at(fv->sep), "1:13");
    EXPECT_EQ(span(attr->node), "1:1-1:44");
}

TEST_F(Attribute_Test, AttributesInARowAreListedInnermostFirst) {
    const Stmts_Outcome out = parse("@a @(b) @c x :: 1");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    vesk_ast::Value_Decl* decl = only_value_decl(out);
    ASSERT_NE(decl, nullptr);
    ASSERT_EQ(decl->attributes.len, 3);
    EXPECT_EQ(print_expr(decl->attributes[0]->elems[0]), "c");
    EXPECT_EQ(print_expr(decl->attributes[1]->elems[0]), "b");
    EXPECT_EQ(print_expr(decl->attributes[2]->elems[0]), "a");
}

TEST_F(Attribute_Test, AttributeOnItsOwnLineAndDocumentation) {
    Stmts_Outcome out = parse("// Doc.\n@(private)\nx :: 1\n");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    vesk_ast::Value_Decl* decl = only_value_decl(out);
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(decl->attributes.len, 1);
    ASSERT_NE(decl->docs, nullptr);
    EXPECT_EQ(decl->docs->list[0].text, "// Doc.");

    // The declaration's own documentation is kept.
    out = parse("// One.\n@(private)\n// Two.\nx :: 1\n");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    decl = only_value_decl(out);
    ASSERT_NE(decl, nullptr);
    ASSERT_NE(decl->docs, nullptr);
    EXPECT_EQ(decl->docs->list[0].text, "// Two.");
}

TEST_F(Attribute_Test, AttributeBeforeAnythingButADeclaration) {
    // The statement stands as parsed.
    Stmts_Outcome out = parse("@a x = 1");
    EXPECT_EQ(out.diags, (std::vector<Short_Diag>{{1, 4, "expected a value or foreign declaration after an attribute"}}));
    ASSERT_EQ(out.stmts.size(), 1u);
    EXPECT_NE(as<vesk_ast::Assign_Stmt>(out.stmts[0]), nullptr);

    out = parse("@(a)\nif x {}");
    EXPECT_EQ(out.diags, (std::vector<Short_Diag>{{2, 6, "you cannot use a block statement in the file scope"},
                                                  {2, 1, "expected a value or foreign declaration after an attribute"}}));
    ASSERT_EQ(out.stmts.size(), 1u);
    EXPECT_NE(as<vesk_ast::If_Stmt>(out.stmts[0]), nullptr);

    // At the end of the file the statement parser reports the missing statement first.
    out = parse("@a");
    EXPECT_EQ(out.diags, (std::vector<Short_Diag>{{1, 3, "expected a statement, got EOF"},
                                                  {1, 3, "expected a value or foreign declaration after an attribute"}}));
}

TEST_F(Attribute_Test, AttributeErrors) {
    Stmts_Outcome out = parse("@(a b) x :: 1");
    EXPECT_EQ(out.diags, (std::vector<Short_Diag>{{1, 5, "expected ')' after attribute, got 'identifier'"},
                                                  {1, 6, "expected a statement, got )"},
                                                  {1, 6, "expected a value or foreign declaration after an attribute"}}));

    // An element that is no name is reported and consumed; the list closes as usual.
    out = parse("@(1) x :: 1");
    EXPECT_EQ(out.diags, (std::vector<Short_Diag>{{1, 3, "expected 'identifier', got 'integer'"}}));
    vesk_ast::Value_Decl* decl = only_value_decl(out);
    ASSERT_NE(decl, nullptr);
    ASSERT_EQ(decl->attributes.len, 1);
    EXPECT_EQ(print_expr(decl->attributes[0]->elems[0], true), "_@1:3-1:4");
}

// ---- Foreign blocks --------------------------------------------------------------------

TEST_F(Attribute_Test, ForeignBlocks) {
    Stmts_Outcome out = parse("foreign lib {\n\tx: i32\n\ty :: 1\n}");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    ASSERT_EQ(out.stmts.size(), 1u);
    const auto* block = as<vesk_ast::Foreign_Block_Decl>(out.stmts[0]);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->tok.kind, Token_Kind::Foreign);
    EXPECT_EQ(print_expr(block->foreign_library, true), "lib@1:9-1:12");
    EXPECT_EQ(span(block->node.decl_base.stmt_base), "1:1-4:2");
    const auto* body = as<vesk_ast::Block_Stmt>(block->body);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(span(body->node.stmt_base), "1:13-4:2");
    EXPECT_EQ(at(body->open), "1:13");
    EXPECT_EQ(at(body->close), "4:1");
    ASSERT_EQ(body->stmts.len, 2);
    EXPECT_NE(as<vesk_ast::Value_Decl>(body->stmts[0]), nullptr);
    EXPECT_NE(as<vesk_ast::Value_Decl>(body->stmts[1]), nullptr);

    // Without a library name the keyword stands for a blank one.
    out = parse("foreign {}");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    ASSERT_EQ(out.stmts.size(), 1u);
    block = as<vesk_ast::Foreign_Block_Decl>(out.stmts[0]);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(print_expr(block->foreign_library, true), "_@1:1-1:8");

    // The brace may stand on the next line.
    out = parse("foreign lib\n{\n}");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
}

TEST_F(Attribute_Test, ForeignBlockKeepsOnlyDeclarations) {
    const Stmts_Outcome out = parse("foreign lib {\n\tx :: 1;;\n\ty = 2\n\twhen A { z :: 3 }\n\tf()\n}");
    EXPECT_EQ(out.diags,
              (std::vector<Short_Diag>{{3, 2, "foreign blocks only allow procedure and variable declarations"},
                                       {5, 2, "foreign blocks only allow procedure and variable declarations"}}));
    ASSERT_EQ(out.stmts.size(), 1u);
    const auto* block = as<vesk_ast::Foreign_Block_Decl>(out.stmts[0]);
    ASSERT_NE(block, nullptr);
    const auto* body = as<vesk_ast::Block_Stmt>(block->body);
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->stmts.len, 2);
    EXPECT_NE(as<vesk_ast::Value_Decl>(body->stmts[0]), nullptr);
    EXPECT_NE(as<vesk_ast::When_Stmt>(body->stmts[1]), nullptr);
}

TEST_F(Attribute_Test, ForeignBlockDocumentationAndAttributes) {
    // A comment before "foreign" is not the block's own; the attribute's is used.
    Stmts_Outcome out = parse("// Doc.\nforeign lib {}");
    ASSERT_EQ(out.stmts.size(), 1u);
    const auto* block = as<vesk_ast::Foreign_Block_Decl>(out.stmts[0]);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->docs, nullptr);

    out = parse("// Doc.\n@(default_calling_convention = \"c\")\nforeign lib {}");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    ASSERT_EQ(out.stmts.size(), 1u);
    block = as<vesk_ast::Foreign_Block_Decl>(out.stmts[0]);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->docs, nullptr);
    EXPECT_EQ(block->docs->list[0].text, "// Doc.");
    EXPECT_EQ(block->attributes.len, 1);
}

TEST_F(Attribute_Test, ForeignBlockProceduresTakeItsConvention) {
    const Stmts_Outcome out = parse("foreign lib {\n\tf :: proc() ---\n\tg :: proc \"c\" () ---\n}\nh :: proc()\n");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    ASSERT_EQ(out.stmts.size(), 2u);
    const auto* block = as<vesk_ast::Foreign_Block_Decl>(out.stmts[0]);
    ASSERT_NE(block, nullptr);
    const auto* body = as<vesk_ast::Block_Stmt>(block->body);
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->stmts.len, 2);
    const auto proc_type_of = [](const vesk_ast::Stmt* s) -> const vesk_ast::Proc_Type* {
        const auto* decl = as<vesk_ast::Value_Decl>(s);
        if (decl == nullptr || decl->values.len != 1) return nullptr;
        if (const auto* lit = as<vesk_ast::Proc_Lit>(decl->values[0])) return lit->type;
        return as<vesk_ast::Proc_Type>(decl->values[0]);
    };
    const vesk_ast::Proc_Type* f = proc_type_of(body->stmts[0]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->calling_convention.tag, vesk_ast::Proc_Calling_Convention_Tag::Extra);
    EXPECT_EQ(f->calling_convention.extra, vesk_ast::Proc_Calling_Convention_Extra::Foreign_Block_Default);
    const vesk_ast::Proc_Type* g = proc_type_of(body->stmts[1]);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->calling_convention.tag, vesk_ast::Proc_Calling_Convention_Tag::String);
    EXPECT_EQ(g->calling_convention.string, "\"c\"");
    // After the block the flag is off again.
    const vesk_ast::Proc_Type* h = proc_type_of(out.stmts[1]);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->calling_convention.tag, vesk_ast::Proc_Calling_Convention_Tag::None);
}

// ---- Foreign imports -------------------------------------------------------------------

TEST_F(Attribute_Test, ForeignImports) {
    Stmts_Outcome out = parse("foreign import lib \"system:c\"; // libc\n");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    ASSERT_EQ(out.stmts.size(), 1u);
    const auto* imp = as<vesk_ast::Foreign_Import_Decl>(out.stmts[0]);
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(span(imp->node.decl_base.stmt_base), "1:1-1:30");
    EXPECT_EQ(imp->foreign_tok.kind, Token_Kind::Foreign);
    EXPECT_EQ(imp->import_tok.kind, Token_Kind::Import);
    EXPECT_EQ(at(imp->import_tok.pos), "1:9");
    ASSERT_NE(imp->name, nullptr);
    EXPECT_EQ(imp->name->name, "lib");
    ASSERT_EQ(imp->fullpaths.len, 1);
    EXPECT_EQ(imp->fullpaths[0], "\"system:c\"");
    EXPECT_TRUE(imp->collection_name.empty());
    ASSERT_NE(imp->comment, nullptr);
    EXPECT_EQ(imp->comment->list[0].text, "// libc");

    out = parse("foreign import {\n\t\"a.lib\",\n\t`b.lib`,\n}\n");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    ASSERT_EQ(out.stmts.size(), 1u);
    imp = as<vesk_ast::Foreign_Import_Decl>(out.stmts[0]);
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->name, nullptr);
    ASSERT_EQ(imp->fullpaths.len, 2);
    EXPECT_EQ(imp->fullpaths[0], "\"a.lib\"");
    EXPECT_EQ(imp->fullpaths[1], "`b.lib`");
    EXPECT_EQ(span(imp->node.decl_base.stmt_base), "1:1-4:2");

    out = parse("@(priority_index = 1)\nforeign import lib \"x\"\n");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    ASSERT_EQ(out.stmts.size(), 1u);
    imp = as<vesk_ast::Foreign_Import_Decl>(out.stmts[0]);
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->attributes.len, 1);
}

TEST_F(Attribute_Test, ForeignImportErrors) {
    Stmts_Outcome out = parse("foreign import {}\n");
    EXPECT_EQ(out.diags, (std::vector<Short_Diag>{{1, 9, "foreign import without any paths"}}));
    ASSERT_EQ(out.stmts.size(), 1u);
    const auto* imp = as<vesk_ast::Foreign_Import_Decl>(out.stmts[0]);
    ASSERT_NE(imp, nullptr);
    EXPECT_TRUE(imp->fullpaths.empty());

    out = parse("foreign import _ \"x\"\n");
    EXPECT_EQ(out.diags, (std::vector<Short_Diag>{{1, 16, "illegal foreign import name: '_'"}}));
    ASSERT_EQ(out.stmts.size(), 1u);
    imp = as<vesk_ast::Foreign_Import_Decl>(out.stmts[0]);
    ASSERT_NE(imp, nullptr);
    ASSERT_NE(imp->name, nullptr);
    EXPECT_EQ(imp->name->name, "_");

    out = parse("foreign import lib x\n");
    EXPECT_EQ(out.diags, (std::vector<Short_Diag>{{1, 20, "expected 'string', got 'identifier'"}}));
}

TEST_F(Attribute_Test, InvalidForeignDeclaration) {
    // The offending token stays and is parsed as the next statement.
    const Stmts_Outcome out = parse("foreign 1");
    EXPECT_EQ(out.diags, (std::vector<Short_Diag>{{1, 1, "invalid foreign declaration"}}));
    ASSERT_EQ(out.stmts.size(), 2u);
    const auto* bad = as<vesk_ast::Bad_Decl>(out.stmts[0]);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(span(bad->node.decl_base.stmt_base), "1:1-1:8");
    EXPECT_NE(as<vesk_ast::Expr_Stmt>(out.stmts[1]), nullptr);
}

// ---- Nesting ---------------------------------------------------------------------------

TEST_F(Attribute_Test, HostileNestingIsBounded) {
    constexpr int n = 100000;
    const std::string cases[] = {
        repeat("@a ", n) + "x :: 1",
        repeat("foreign {", n) + repeat("}", n),
        "@(a = " + repeat("{", n) + "1" + repeat("}", n) + ") x :: 1",
    };
    for (const std::string& src : cases) {
        SCOPED_TRACE(src.substr(0, 24));
        const Stmts_Outcome out = parse(src);
        ASSERT_FALSE(out.diags.empty());
        EXPECT_TRUE(out.diags[0].message == "statement is nested too deeply" ||
                    out.diags[0].message == "expression is nested too deeply")
            << out.diags[0].message;
        EXPECT_LE(static_cast<int64_t>(out.diags.size()), 4 * MAX_RECURSION_DEPTH);
    }
}

}  // namespace
}  // namespace vesk_parser::test
