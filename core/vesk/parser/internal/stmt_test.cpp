// The statement dispatcher, statement lists and block statements: source text
// of statements -> printed trees and exact diagnostics.

#include <string>
#include <vector>

#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/nesting.h"
#include "core/vesk/parser/internal/stmt_test_support.h"

namespace vesk_parser::test {
namespace {

using vesk_tokenizer::Token_Kind;

const Stmt_Setup file_scope{false, 0};
const Stmt_Setup keep_empty{true, 0, true, true};
const Stmt_Setup strict{true, 0, false};

TEST_F(Stmt_Test, SimpleStatementsEndWithTheirSemicolon) {
    run_stmt_cases({
        {"x = 1", "(= [x] [1])"},
        {"x = 1; y = 2", "(= [x] [1]) | (= [y] [2])"},
        {"f(x)\ng()", "(expr (call f x)) | (expr (call g))"},
        {"1", "(expr 1)"},
        {"1.5", "(expr 1.5)"},
        {"2i", "(expr 2i)"},
        {"'c'", "(expr 'c')"},
        {"\"s\"", "(expr \"s\")"},
        {"!ok", "(expr (! ok))"},
        {"^p", "(expr (^ p))"},
        {"+x", "(expr (+ x))"},
        {"-x", "(expr (- x))"},
        {"&x", "(expr (& x))"},
        {"~x", "(expr (~ x))"},
        {"(x)", "(expr (paren x))"},
        {"context", "(expr context)"},
        {"x := 1", "(var [x] nil [1])"},
        {"a, b = b, a", "(= [a b] [b a])"},
        // Relaxed, a statement may end anywhere; strict, two statements on one line
        // report the first where it ends, and the rest of the line is skipped.
        {"x = 1 y = 2", "(= [x] [1]) | (= [y] [2])"},
        {"x = 1 y = 2", "(= [x] [1])", {{1, 5, "expected ';', got identifier"}}, strict},
        {"x = 1\ny = 2\n", "(= [x] [1]) | (= [y] [2])", {{1, 5, "expected ';', got newline"}, {2, 5, "expected ';', got newline"}},
         strict},
        {"x = 1; y = 2;", "(= [x] [1]) | (= [y] [2])", {}, strict},
        // A declaration's missing semicolon is reported once, by the declaration.
        {"x := 1\ny: int\n", "(var [x] nil [1]) | (var [y] int [])",
         {{1, 6, "expected ';', got newline"}, {2, 6, "expected ';', got newline"}}, strict},
        {"x := 1 return;", "(var [x] nil [1]) | (return)", {{1, 6, "expected ';', got return"}}, strict},
        // A statement before "}" or `else` on the same line needs no semicolon.
        {"{ x = 1 }", "{(= [x] [1])}"},
        {"{ return 1 }", "{(return 1)}"},
    });
}

TEST_F(Stmt_Test, TokensThatStartNoStatement) {
    run_stmt_cases({
        {"]", "BadStmt", {{1, 1, "expected a statement, got ]"}}},
        {"* x = 1\ny = 2", "BadStmt | (= [y] [2])", {{1, 1, "expected a statement, got *"}}},
        {".x", "BadStmt", {{1, 1, "expected a statement, got ."}}},
        {", a", "BadStmt", {{1, 1, "expected a statement, got ,"}}},
        {":", "BadStmt", {{1, 1, "expected a statement, got :"}}},
        {")", "BadStmt", {{1, 1, "expected a statement, got )"}}},
        {"++x", "BadStmt", {{1, 1, "expected a statement, got ++"}}},
        {"---", "BadStmt", {{1, 1, "expected a statement, got ---"}}},
        {"$T", "BadStmt", {{1, 1, "expected a statement, got $"}}},
        {"[]int{}", "BadStmt", {{1, 1, "expected a statement, got ["}}},
        {"cast(int) x", "BadStmt", {{1, 1, "expected a statement, got cast"}}},
        {"struct {}", "BadStmt", {{1, 1, "expected a statement, got struct"}}},
        {"map[int]int", "BadStmt", {{1, 1, "expected a statement, got map"}}},
        {"package foo", "BadStmt", {{1, 1, "expected a statement, got package"}}},
        {"case 1:", "BadStmt", {{1, 1, "expected a statement, got case"}}},
        {"do x", "BadStmt", {{1, 1, "expected a statement, got do"}}},
        {"where x", "BadStmt", {{1, 1, "expected a statement, got where"}}},
        {"in x", "BadStmt", {{1, 1, "expected a statement, got in"}}},
        // Recovery stops at a synchronising keyword, which starts the next statement.
        {"] x y return 1", "BadStmt | (return 1)", {{1, 1, "expected a statement, got ]"}}},
    });
    run_stmt_cases({{"  ] x", "BadStmt@1:3-1:4", {{1, 3, "expected a statement, got ]"}}}}, true);
}

TEST_F(Stmt_Test, Defer) {
    run_stmt_cases({
        {"defer f()", "(defer (expr (call f)))"},
        {"defer x = 1", "(defer (= [x] [1]))"},
        {"defer { f() }", "(defer {(expr (call f))})"},
        {"defer;", "(defer empty)", {{1, 6, "empty statement after defer (e.g. ';')"}}},
        // A nested defer is reported and its statement taken in its place, one level per report.
        {"defer defer f()", "(defer (expr (call f)))", {{1, 7, "you cannot defer a defer statement"}}},
        {"defer defer defer f()", "(defer (expr (call f)))",
         {{1, 13, "you cannot defer a defer statement"}, {1, 7, "you cannot defer a defer statement"}}},
        {"defer return", "(defer (return))", {{1, 7, "you cannot defer a return statement"}}},
    });
    run_stmt_cases(
        {
            {"defer f()", "(defer@1:1-1:10 (expr@1:7-1:10 (call@1:7-1:10 f@1:7-1:8)))"},
            {"defer ;", "(defer@1:1-1:8 empty@1:7-1:8)", {{1, 7, "empty statement after defer (e.g. ';')"}}},
        },
        true);
}

TEST_F(Stmt_Test, Return) {
    run_stmt_cases({
        {"return", "(return)"},
        {"return x", "(return x)"},
        {"return a, b + 1", "(return a (+ b 1))"},
        {"return f(x), nil", "(return (call f x) nil)"},
        {"return;", "(return)"},
    });
    run_stmt_cases(
        {
            {"return", "(return@1:1-1:7)"},
            {"return a, b", "(return@1:1-1:12 a@1:8-1:9 b@1:11-1:12)"},
            {"{ return }", "{@1:1-1:11 (return@1:3-1:9)}"},
        },
        true);
    // Inside an expression a return is reported and parsed all the same.
    run_stmt_cases({{"return 1", "(return 1)", {{1, 1, "you cannot use a return statement within an expression"}},
                     Stmt_Setup{true, 1}}});
}

// A body is at statement level: the depth inside is 0 and the outer one comes back.
TEST_F(Stmt_Test, BodyParsesAtStatementLevel) {
    vesk_ast::File* file = nullptr;
    Parse_State p = start_on("{ return }", Stmt_Setup{true, 3}, file);
    vesk_ast::Block_Stmt* block = parse_body(p);
    EXPECT_EQ(print_stmt(vesk_ast::stmt_of(block)), "{(return)}");
    EXPECT_TRUE(recorded().empty());
    EXPECT_EQ(p.expression_depth, 3);
}

TEST_F(Stmt_Test, BranchStatements) {
    run_stmt_cases({
        {"break", "(break)"},
        {"continue", "(continue)"},
        {"fallthrough", "(fallthrough)"},
        {"break outer", "(break outer)"},
        {"continue outer", "(continue outer)"},
        // `fallthrough` takes no label: the identifier is a missing semicolon.
        {"fallthrough x", "(fallthrough)", {{1, 1, "expected ';', got identifier"}}, strict},
        {"fallthrough x", "(fallthrough) | (expr x)"},
    });
    run_stmt_cases(
        {
            {"break", "(break@1:1-1:1)"},
            {"  continue", "(continue@1:3-1:3)"},
            {"continue outer", "(continue@1:1-1:15 outer@1:10-1:15)"},
        },
        true);
    const Stmt_Outcome out = parse("break outer");
    const auto* branch = vesk_ast::as<vesk_ast::Branch_Stmt>(out.stmts.at(0));
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->tok.kind, Token_Kind::Break);
    EXPECT_EQ(branch->tok.text, "break");
    ASSERT_NE(branch->label, nullptr);
    EXPECT_EQ(branch->label->name, "outer");
}

TEST_F(Stmt_Test, Using) {
    run_stmt_cases({
        {"using a", "(using a)"},
        {"using a, b.c", "(using a (. b c))"},
        {"using x: T", "(using var [x] T [])"},
        {"using x := make()", "(using var [x] nil [(call make)])"},
        {"using import \"core:fmt\"", "(using import \"core:fmt\")", {}, file_scope},
        // The declaration after ":" must be a value declaration.
        {"using x: ;", "BadStmt",
         {{1, 10, "missing variable type or initialization"}, {1, 1, "illegal use of 'using' statement"}}},
        {"using a, b", "(using a b)"},
    });
    run_stmt_cases(
        {
            {"using a, b", "(using@1:1-1:11 a@1:7-1:8 b@1:10-1:11)"},
            {"using x: ;", "BadStmt@1:1-1:9",
             {{1, 10, "missing variable type or initialization"}, {1, 1, "illegal use of 'using' statement"}}},
        },
        true);
    // The documentation comment before `using` is the declaration's.
    const Stmt_Outcome out = parse("// doc\nusing x: T");
    const auto* decl = vesk_ast::as<vesk_ast::Value_Decl>(out.stmts.at(0));
    ASSERT_NE(decl, nullptr);
    EXPECT_TRUE(decl->is_using);
    ASSERT_NE(decl->docs, nullptr);
    EXPECT_EQ(decl->docs->list[0].text, "// doc");
}

TEST_F(Stmt_Test, Directives) {
    run_stmt_cases({
        {"#bounds_check { x = 1 }", "{!bc(= [x] [1])}"},
        {"#no_bounds_check { x = 1 }", "{!nbc(= [x] [1])}"},
        {"#bounds_check #no_bounds_check x = 1", "(=!bc!nbc [x] [1])"},
        {"#partial x = 1", "(= [x] [1])", {{1, 10, "#partial can only be applied to a switch statement"}}},
        // The expression directives leave their semicolon to the next, empty, statement.
        {"#assert(x > 0)", "(expr (call #assert (> x 0)))"},
        {"#panic(\"no\"); f()", "(expr (call #panic \"no\")) | (expr (call f))"},
        // `#include` is reported; the rest of its line is the next statement.
        {"#include \"x.h\"", "BadStmt | (expr \"x.h\")",
         {{1, 2, "#include is not a valid import declaration kind. Did you meant 'import'?"}}},
        // Any other word tags the next statement; the line after it is skipped silently.
        {"#tag x = 1;\ny = 2;\nz = 3", "(#tag (= [x] [1])) | (= [z] [3])"},
        {"#tag x = 1\ny = 2", "(#tag (= [x] [1]))"},
        // A non-identifier after '#' is reported, consumed, and taken as the directive word.
        {"# 5 x = 1", "(#5 (= [x] [1]))", {{1, 3, "expected 'identifier', got 'integer'"}}},
    });
    Stmt_Outcome out = parse("#assert(ok)", keep_empty);
    EXPECT_EQ(out.tree, "(expr (call #assert ok)) | empty");
    out = parse("  #assert(ok)", Stmt_Setup{}, true);
    EXPECT_EQ(out.tree, "(expr@1:3-1:14 (call@1:3-1:14 #assert@1:3-1:10 ok@1:11-1:13))");
    const auto* expr_stmt = vesk_ast::as<vesk_ast::Expr_Stmt>(out.stmts.at(0));
    ASSERT_NE(expr_stmt, nullptr);
    const auto* call = vesk_ast::as<vesk_ast::Call_Expr>(expr_stmt->expr);
    ASSERT_NE(call, nullptr);
    const auto* directive = vesk_ast::as<vesk_ast::Basic_Directive>(call->expr);
    ASSERT_NE(directive, nullptr);
    EXPECT_EQ(directive->name, "assert");
    EXPECT_EQ(directive->tok.kind, Token_Kind::Hash);

    out = parse("#tag x = 1", Stmt_Setup{}, true);
    EXPECT_EQ(out.tree, "(#tag@1:1-1:11 (=@1:6-1:11 [x@1:6-1:7] [1@1:10-1:11]))");
    out = parse("#include \"x\"", Stmt_Setup{}, true);
    EXPECT_EQ(out.tree, "BadStmt@1:1-1:9 | (expr@1:10-1:13 \"x\"@1:10-1:13)");
}

// An attribute hands the comment before its "@" to the declaration after it.
TEST_F(Stmt_Test, AttributeTakesTheDocumentationBeforeIt) {
    const Stmt_Outcome out = parse("// doc\n@(private)\nx := 1\n@static y: int", file_scope);
    EXPECT_EQ(out.tree, "(var@1 [x] nil [1]) | (var@1 [y] int [])");
    EXPECT_TRUE(out.diags.empty());
    const auto* decl = vesk_ast::as<vesk_ast::Value_Decl>(out.stmts.at(0));
    ASSERT_NE(decl, nullptr);
    ASSERT_NE(decl->docs, nullptr);
    EXPECT_EQ(decl->docs->list[0].text, "// doc");
}

TEST_F(Stmt_Test, EmptyStatements) {
    run_stmt_cases({
        {";", "empty", {}, keep_empty},
        {";;", "empty | empty", {}, keep_empty},
        {"x = 1;;", "(= [x] [1]) | empty", {}, keep_empty},
        {"x = 1\n;", "(= [x] [1]) | empty", {}, keep_empty},
    });
    for (const Stmt_Case& c : std::vector<Stmt_Case>{{";", "empty"}, {";;", "empty | empty"}}) {
        const Stmt_Outcome out = parse(c.src, keep_empty);
        EXPECT_EQ(out.tree, c.tree);
    }
    const Stmt_Outcome out = parse(" ;", keep_empty, true);
    EXPECT_EQ(out.tree, "empty@1:2-1:3");
}

TEST_F(Stmt_Test, ElseWithoutIf) {
    run_stmt_cases({
        {"else { x = 1 }", "{(= [x] [1])}", {{1, 1, "'else' unattached to an 'if' statement"}}},
        // A stray else at file scope parses its block without the file-scope message.
        {"else {}", "{}", {{1, 1, "'else' unattached to an 'if' statement"}}, file_scope},
        {"else do x = 1", "(do (= [x] [1]))", {{1, 1, "'else' unattached to an 'if' statement"}}},
        {"else x = 1\ny = 2", "BadStmt | (= [y] [2])", {{1, 1, "'else' unattached to an 'if' statement"}}},
    });
    // The error statement reaches the end of the token where skipping stopped.
    run_stmt_cases({{"else x = 1\n", "BadStmt@1:1-1:12", {{1, 1, "'else' unattached to an 'if' statement"}}}}, true);
}

TEST_F(Stmt_Test, Blocks) {
    run_stmt_cases({
        {"{}", "{}"},
        {"{ x := 1 }", "{(var [x] nil [1])}"},
        {"{\n  x := 1\n  y = x\n}", "{(var [x] nil [1]) (= [y] [x])}"},
        {"{ { {} } }", "{{{}}}"},
        {"{}", "{}", {{1, 1, "you cannot use a block statement in the file scope"}}, file_scope},
        {"{ {} }", "{{}}",
         {{1, 1, "you cannot use a block statement in the file scope"},
          {1, 3, "you cannot use a block statement in the file scope"}},
         file_scope},
        // Empty statements are dropped from a block.
        {"{ ; x = 1; ; }", "{(= [x] [1])}"},
    });
    run_stmt_cases(
        {
            {"{ x := 1 }", "{@1:1-1:11 (var@1:3-1:9 [x@1:3-1:4] nil [1@1:8-1:9])}"},
            {"{\n}", "{@1:1-2:2}"},
        },
        true);
}

TEST_F(Stmt_Test, Labels) {
    run_stmt_cases({
        {"outer: {}", "outer:{}"},
        {"outer: { break outer }", "outer:{(break outer)}"},
        // Not a label: the declaration parser takes it.
        {"outer: int", "(var [outer] int [])"},
    });
    // The labelled statement keeps its own positions.
    run_stmt_cases({{"outer: {}", "outer@1:1-1:6:{@1:8-1:10}"}}, true);
}

// ---- Statement lists ---------------------------------------------------------------------

TEST_F(Stmt_Test, StatementListEndsAtItsClosers) {
    struct Case {
        const char* src;
        int64_t count;
        Token_Kind next;
    };
    const Case cases[] = {
        {"x = 1; y = 2 }", 2, Token_Kind::Close_Brace},
        {"x = 1\ncase 2:", 1, Token_Kind::Case},
        {"x = 1\n", 1, Token_Kind::EOF_},
        {"}", 0, Token_Kind::Close_Brace},
        {"; ; }", 0, Token_Kind::Close_Brace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        vesk_ast::File* file = nullptr;
        Parse_State p = start_on(c.src, Stmt_Setup{}, file);
        const runtime::Slice<vesk_ast::Stmt*> list = parse_stmt_list(p);
        EXPECT_EQ(list.len, c.count);
        EXPECT_EQ(p.current_token.kind, c.next);
        EXPECT_TRUE(recorded().empty());
    }
}

// ---- Whole files ---------------------------------------------------------------------------

TEST_F(Stmt_Test, FileOfDeclarations) {
    const char* src =
        "package demo\n"
        "\n"
        "// The answer.\n"
        "ANSWER :: 42\n"
        "\n"
        "counter: int\n"
        "name := \"vesk\"\n"
        "Pair :: [2]f32\n"
        "; ;\n"
        "limits: [4]u8 = {1, 2, 3, 4}\n";
    recorded().clear();
    Parse_State p = recording_parser();
    vesk_ast::File* file = make_file(src);
    ASSERT_TRUE(parse_file(p, file));
    EXPECT_TRUE(recorded().empty());
    EXPECT_EQ(file->syntax_error_count, 0);
    std::string tree;
    for (const vesk_ast::Stmt* s : file->decls) tree += print_stmt(s) + " | ";
    EXPECT_EQ(tree,
              "(const [ANSWER] nil [42]) | (var [counter] int []) | (var [name] nil [\"vesk\"]) | "
              "(const [Pair] nil [(array 2 f32)]) | (var [limits] (array 4 u8) [(lit nil 1 2 3 4)]) | ");
    const auto* answer = vesk_ast::as<vesk_ast::Value_Decl>(file->decls[0]);
    ASSERT_NE(answer, nullptr);
    ASSERT_NE(answer->docs, nullptr);
    EXPECT_EQ(answer->docs->list[0].text, "// The answer.");
}

// Inside a procedure body blocks are statements and imports are out of place,
// and a declaration may take several results from one call.
TEST_F(Stmt_Test, StatementsInsideProcedures) {
    const char* src =
        "package demo\n"
        "\n"
        "main :: proc() {\n"
        "\t{ x := 1 }\n"
        "\ta, b := pair()\n"
        "\timport \"core:fmt\"\n"
        "\tproc() {}\n"
        "\t#force_inline run()\n"
        "\t#force_no_inline x\n"
        "\tdefer cleanup()\n"
        "\treturn\n"
        "}\n"
        "a, b := pair()\n";
    recorded().clear();
    Parse_State p = recording_parser();
    vesk_ast::File* file = make_file(src);
    ASSERT_TRUE(parse_file(p, file));
    EXPECT_EQ(short_diags(),
              (std::vector<Short_Diag>{
                  {6, 2, "import declarations cannot be used within a procedure, it must be done at the file scope"},
                  {7, 2, "procedure literal evaluated but not used"},
                  {9, 3, "'force_no_inline' must be followed by a procedure literal or call"},
                  {13, 9, "expected 2 expressions on the right-hand side, got 1"},
              }));
    EXPECT_EQ(file->imports.len, 0);
    ASSERT_EQ(file->decls.len, 2);
    EXPECT_EQ(p.enclosing_procedure, nullptr);

    const auto* main_decl = vesk_ast::as<vesk_ast::Value_Decl>(file->decls[0]);
    ASSERT_NE(main_decl, nullptr);
    const auto* lit = vesk_ast::as<vesk_ast::Proc_Lit>(main_decl->values[0]);
    ASSERT_NE(lit, nullptr);
    const auto* body = vesk_ast::as<vesk_ast::Block_Stmt>(lit->body);
    ASSERT_NE(body, nullptr);
    std::string tree;
    for (const vesk_ast::Stmt* s : body->stmts) tree += print_stmt(s) + " | ";
    EXPECT_EQ(tree,
              "{(var [x] nil [1])} | (var [a b] nil [(call pair)]) | (import \"core:fmt\") | (expr (proc_lit (proc (fields)) {0})) | "
              "(expr (call run)) | (expr Bad) | (defer (expr (call cleanup))) | (return) | ");
    const auto* forced = vesk_ast::as<vesk_ast::Expr_Stmt>(body->stmts[4]);
    ASSERT_NE(forced, nullptr);
    const auto* call = vesk_ast::as<vesk_ast::Call_Expr>(forced->expr);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->inlining, vesk_ast::Proc_Inlining::Inline);
}

// ---- Nesting bound ---------------------------------------------------------------------------

// Statements nested past the bound are reported once and skipped, not followed
// into a stack overflow; the statements around them still parse.
TEST_F(Stmt_Test, DeepNestingIsBounded) {
    const std::vector<std::string> sources = {
        repeat("{", 100000) + repeat("}", 100000),
        repeat("defer ", 100000) + "f()",
        repeat("#bounds_check ", 100000) + "x = 1",
        repeat("else do ", 100000) + "x = 1",
        repeat("{ x = 1; ", 50000) + repeat("}", 50000),
        repeat("{ (", 30000) + repeat(") }", 30000),
    };
    for (const std::string& nested : sources) {
        SCOPED_TRACE(nested.substr(0, 40));
        const std::string src = "a = 1\n" + nested + "\nb = 2";
        const Stmt_Outcome out = parse(src);
        ASSERT_GE(out.stmts.size(), 3u);
        EXPECT_EQ(print_stmt(out.stmts.front()), "(= [a] [1])");
        EXPECT_EQ(print_stmt(out.stmts.back()), "(= [b] [2])");
        ASSERT_FALSE(out.diags.empty());
        int nesting_reports = 0;
        for (const Short_Diag& d : out.diags) {
            if (d.message == "statement is nested too deeply" || d.message == "expression is nested too deeply") {
                nesting_reports += 1;
            }
        }
        EXPECT_EQ(nesting_reports, 1);
    }
}

// Past the bound, a statement always consumes something unless a "}" or the
// end of file stands there, so a loop that stops only at "}" (a foreign
// block's) cannot spin on a "case".
TEST_F(Stmt_Test, TooDeepStatementMakesProgress) {
    struct Case {
        const char* src;
        const char* tree;
        Token_Kind next;
    };
    const Case cases[] = {
        {"case x: y", "BadStmt@1:1-1:11", Token_Kind::EOF_},
        {"x = 1; y = 2", "BadStmt@1:1-1:7", Token_Kind::Ident},
        {"f({ a; b }) case", "BadStmt@1:1-1:12", Token_Kind::Case},
        {"}", "BadStmt@1:1-1:1", Token_Kind::Close_Brace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        vesk_ast::File* file = nullptr;
        Parse_State p = start_on(c.src, Stmt_Setup{}, file);
        p.recursion_depth = MAX_RECURSION_DEPTH;
        const vesk_ast::Stmt* s = parse_stmt(p);
        EXPECT_EQ(print_stmt(s, true), c.tree);
        EXPECT_EQ(p.current_token.kind, c.next);
        EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{1, 1, "statement is nested too deeply"}}));
        EXPECT_EQ(p.recursion_depth, MAX_RECURSION_DEPTH);
    }
}

// Below the bound, nesting parses in full without any report.
TEST_F(Stmt_Test, ModerateNestingParses) {
    const Stmt_Outcome out = parse(repeat("{", 150) + "x = 1" + repeat("}", 150));
    EXPECT_TRUE(out.diags.empty());
    EXPECT_EQ(out.tree, repeat("{", 150) + "(= [x] [1])" + repeat("}", 150));
}

}  // namespace
}  // namespace vesk_parser::test
