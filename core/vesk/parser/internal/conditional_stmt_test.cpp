// `when` and `if` statements with their else chains and `do` bodies, and the
// header helpers `convert_stmt_to_expr` and
// `parse_control_statement_semicolon_separator`.

#include <string>
#include <vector>

#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/stmt_test_support.h"

namespace vesk_parser::test {
namespace {

using vesk_tokenizer::Token_Kind;

class Conditional_Test : public Stmt_Test {};

constexpr Stmt_Setup file_scope{false};
constexpr Stmt_Setup strict{true, 0, false};

TEST_F(Conditional_Test, IfForms) {
    run_stmt_cases({
        {"if a {}", "(if nil a {})"},
        {"if a { f() }", "(if nil a {(expr (call f))})"},
        {"if a {} else {}", "(if nil a {} {})"},
        {"if a {} else if b {} else {}", "(if nil a {} (if nil b {} {}))"},
        {"if a {} else if b {} else if c {}", "(if nil a {} (if nil b {} (if nil c {})))"},
        // init statement, then the condition
        {"if x := f(); x > 0 {}", "(if (var [x] nil [(call f)]) (> x 0) {})"},
        {"if x = 1; x {}", "(if (= [x] [1]) x {})"},
        // an empty init statement
        {"if ; a {}", "(if nil a {})"},
        // membership tests are operators in an if header
        {"if x in xs {}", "(if nil (in x xs) {})"},
        {"if x not_in xs {}", "(if nil (not_in x xs) {})"},
        // no compound literal in the header: the "{" is the body
        {"if a == T {}", "(if nil (== a T) {})"},
        // a composite literal inside parentheses is fine
        {"if a == (T{}) {}", "(if nil (== a (paren (lit T))) {})"},
        {"if a do f()", "(if nil a (do (expr (call f))))"},
        {"if a do f() else do g()", "(if nil a (do (expr (call f))) (do (expr (call g))))"},
        {"if a {} else do g()", "(if nil a {} (do (expr (call g))))"},
        {"if a do if b do f()", "(if nil a (do (if nil b (do (expr (call f))))))"},
        // else if on the next line (automatic semicolon stepped over)
        {"if a {}\nelse if b {}\nelse {}", "(if nil a {} (if nil b {} {}))"},
        // "{" on the next line: the line break is no init separator
        {"if a\n{}", "(if nil a {})"},
        {"if x := f()\n{}", "(if nil Bad {})", {{1, 4, "expected boolean expression, found a simple statement"}}},
    });
}

TEST_F(Conditional_Test, IfErrors) {
    run_stmt_cases({
        // a declaration directly followed by "{": the condition is a Bad_Expr over the "{"
        {"if x := f() {}", "(if nil Bad {})", {{1, 4, "expected boolean expression, found a simple statement"}}},
        {"if a = b {}", "(if nil Bad {})", {{1, 4, "expected boolean expression, found a simple statement"}}},
        {"if a do\nf()", "(if nil a (do (expr (call f))))",
         {{2, 1, "the body of a 'do' must be on the same line as the if condition"}}},
        {"if a {} else do\ng()", "(if nil a {} (do (expr (call g))))",
         {{2, 1, "the body of a 'do' must be on the same line as 'else'"}}},
        // an else branch that is no block: reported there; the token starts the next statement
        {"if a {} else b", "(if nil a {} BadStmt) | (expr b)", {{1, 14, "expected if statement block statement"}}},
        {"if a {} else when b {}", "(if nil a {} BadStmt) | (when b {})", {{1, 14, "expected if statement block statement"}}},
        {"if a do {}", "(if nil a {})", {{1, 9, "expected a normal statement rather than a block statement"}}},
        {"if a do ;", "(if nil a (do empty))", {{1, 9, "expected a non-empty statement"}}},
        // a block inside a procedure is fine; at file scope the body is reported
        {"if a {}", "(if nil a {})", {{1, 6, "you cannot use a block statement in the file scope"}}, file_scope},
        {"if a {} else {}", "(if nil a {} {})",
         {{1, 6, "you cannot use a block statement in the file scope"},
          {1, 14, "you cannot use a block statement in the file scope"}},
         file_scope},
    });
}

TEST_F(Conditional_Test, WhenForms) {
    run_stmt_cases({
        {"when A {}", "(when A {})"},
        {"when A { x = 1 }", "(when A {(= [x] [1])})"},
        {"when A {} else {}", "(when A {} {})"},
        {"when A {} else when B {} else {}", "(when A {} (when B {} {}))"},
        {"when A do x = 1", "(when A (do (= [x] [1])))"},
        {"when A {} else do x = 1", "(when A {} (do (= [x] [1])))"},
        {"when A {}\nelse {}", "(when A {} {})"},
        // at file scope neither branch is reported
        {"when A {} else when B {} else {}", "(when A {} (when B {} {}))", {}, file_scope},
        {"when OS == .Linux { x :: 1 } else { x :: 2 }",
         "(when (== OS (implicit. Linux)) {(const [x] nil [1])} {(const [x] nil [2])})", {}, file_scope},
    });
}

TEST_F(Conditional_Test, WhenErrors) {
    run_stmt_cases({
        // an if after else is no when branch: reported at the if, which is parsed next
        {"when A {} else if B {}", "(when A {} BadStmt) | (if nil B {})", {{1, 16, "expected when statement block statement"}}},
        {"when A {} else x = 1", "(when A {} BadStmt) | (= [x] [1])", {{1, 16, "expected when statement block statement"}}},
        {"when A do\nx = 1", "(when A (do (= [x] [1])))",
         {{2, 1, "the body of a 'do' must be on the same line as when statement"}}},
        {"when A {} else do\nx = 1", "(when A {} (do (= [x] [1])))",
         {{2, 1, "the body of a 'do' must be on the same line as 'else'"}}},
    });
}

// A when header runs at depth -1 without the membership operator: the
// condition ends before `in`, which the body's "{" expectation then meets.
TEST_F(Conditional_Test, WhenHeaderHasNoMembershipOperator) {
    Stmt_Outcome out = Stmt_Test::parse("when x in xs {}", {}, false, false);
    ASSERT_EQ(out.stmts.size(), 1u);
    const auto* w = vesk_ast::as<vesk_ast::When_Stmt>(out.stmts[0]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(print_expr(w->cond), "x");
    ASSERT_FALSE(out.diags.empty());
    EXPECT_EQ(out.diags[0], (Short_Diag{1, 8, "expected '{', got 'in'"}));
}

TEST_F(Conditional_Test, ChainPositions) {
    // Every link of a chain ends where the last branch ends.
    Stmt_Outcome out = Stmt_Test::parse("if a {} else if b {} else {}", {}, true);
    EXPECT_EQ(out.tree,
              "(if@1:1-1:29 nil a@1:4-1:5 {@1:6-1:8} (if@1:14-1:29 nil b@1:17-1:18 {@1:19-1:21} {@1:27-1:29}))");
    out = Stmt_Test::parse("when A {} else when B {}", {}, true);
    EXPECT_EQ(out.tree, "(when@1:1-1:25 A@1:6-1:7 {@1:8-1:10} (when@1:16-1:25 B@1:21-1:22 {@1:23-1:25}))");
    // Without else the statement ends with its body; a do body spans its statement.
    out = Stmt_Test::parse("if a do f(x)", {}, true);
    EXPECT_EQ(out.tree, "(if@1:1-1:13 nil a@1:4-1:5 (do@1:9-1:13 (expr@1:9-1:13 (call@1:9-1:13 f@1:9-1:10 x@1:11-1:12))))");
    // A bad else branch spans the token it stands for.
    out = Stmt_Test::parse("when A {} else x", {}, true, false);
    EXPECT_EQ(out.tree, "(when@1:1-1:17 A@1:6-1:7 {@1:8-1:10} BadStmt@1:16-1:17)");
    EXPECT_EQ(out.next, "identifier");
}

TEST_F(Conditional_Test, IfFieldsAndElsePos) {
    struct Case {
        const char* src;
        int64_t else_line, else_column;
    };
    // else_pos is the token right after the body, read before a line break is stepped over.
    const Case cases[] = {
        {"if a {} else {}", 1, 9},
        {"if a {}\nelse {}", 1, 8},
        {"if a {}\nx = 1", 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        Stmt_Outcome out = Stmt_Test::parse(c.src);
        ASSERT_FALSE(out.stmts.empty());
        const auto* s = vesk_ast::as<vesk_ast::If_Stmt>(out.stmts[0]);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->if_pos.line, 1);
        EXPECT_EQ(s->if_pos.column, 1);
        EXPECT_EQ(s->else_pos.line, c.else_line);
        EXPECT_EQ(s->else_pos.column, c.else_column);
        EXPECT_EQ(s->label, nullptr);
        EXPECT_TRUE(out.diags.empty());
    }
    Stmt_Outcome out = Stmt_Test::parse("when A {}");
    const auto* w = vesk_ast::as<vesk_ast::When_Stmt>(out.stmts[0]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->when_pos.column, 1);
    EXPECT_EQ(w->else_stmt, nullptr);
}

// Without relaxed semicolons an else on the next line belongs to no if.
TEST_F(Conditional_Test, StrictSemicolonsElseOnNextLine) {
    run_stmt_cases({
        {"if a {} else {}", "(if nil a {} {})", {}, strict},
        {"if a {}\nelse {}", "(if nil a {}) | {}", {{2, 1, "'else' unattached to an 'if' statement"}}, strict},
    });
}

// A long else chain is ordinary code: it is parsed without recursion, so it
// neither trips the nesting bound nor grows the stack.
TEST_F(Conditional_Test, LongElseChainsAreNotNesting) {
    for (const char* kw : {"if", "when"}) {
        SCOPED_TRACE(kw);
        std::string src = fmt::format("{} a {{}}", kw);
        for (int i = 0; i < 20000; i += 1) src += fmt::format(" else {} a {{}}", kw);
        src += " else {}";
        // Parsed directly: a recursive printer would overflow on the chain it makes.
        vesk_ast::File* file = nullptr;
        Parse_State p = start_on(src, {}, file);
        const vesk_ast::Stmt* s = parse_stmt(p);
        EXPECT_TRUE(recorded().empty());
        EXPECT_EQ(p.current_token.kind, Token_Kind::Semicolon);  // the line break after the last "}"
        EXPECT_EQ(p.recursion_depth, 0);
        int links = 0;
        while (s != nullptr && s->derived_stmt.tag != vesk_ast::Any_Stmt_Tag::Block_Stmt) {
            EXPECT_EQ(s->stmt_base.end.column, static_cast<int64_t>(src.size()) + 1);
            links += 1;
            if (const auto* i = vesk_ast::as<vesk_ast::If_Stmt>(s)) {
                s = i->else_stmt;
            } else if (const auto* w = vesk_ast::as<vesk_ast::When_Stmt>(s)) {
                s = w->else_stmt;
            } else {
                ADD_FAILURE() << "a link of the chain is neither if nor when";
                break;
            }
        }
        EXPECT_EQ(links, 20001);
    }
}

// Statements nested inside bodies are bounded by the dispatcher's nesting
// bound: reported once, no stack overflow.
TEST_F(Conditional_Test, DeeplyNestedBodiesAreBounded) {
    for (const char* unit : {"if a { ", "if a do ", "when A { ", "if a {} else { ", "when A {} else do "}) {
        SCOPED_TRACE(unit);
        std::string src;
        for (int i = 0; i < 100000; i += 1) src += unit;
        Stmt_Outcome out = Stmt_Test::parse(src, {}, false, false);
        ASSERT_FALSE(out.diags.empty());
        int nesting_reports = 0;
        for (const Short_Diag& d : out.diags) nesting_reports += d.message.find("nested too deeply") != std::string::npos;
        EXPECT_EQ(nesting_reports, 1);
    }
}

TEST_F(Conditional_Test, ConvertStmtToExpr) {
    vesk_ast::File* file = nullptr;
    Parse_State p = start_on("x = 1 {", {}, file);
    EXPECT_EQ(convert_stmt_to_expr(p, nullptr, "boolean expression"), nullptr);
    EXPECT_TRUE(recorded().empty());

    vesk_ast::Stmt* assign = parse_simple_stmt(p, Stmt_Allow_Set{});
    ASSERT_EQ(p.current_token.kind, Token_Kind::Open_Brace);
    vesk_ast::Expr* bad = convert_stmt_to_expr(p, assign, "switch expression");
    // Reported at the statement; the stand-in spans the current token, which stays.
    EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{1, 1, "expected switch expression, found a simple statement"}}));
    EXPECT_EQ(print_expr(bad, true), "Bad@1:7-1:8");
    EXPECT_EQ(p.current_token.kind, Token_Kind::Open_Brace);

    p = start_on("f(x)", {}, file);
    vesk_ast::Stmt* call = parse_simple_stmt(p, Stmt_Allow_Set{});
    EXPECT_EQ(print_expr(convert_stmt_to_expr(p, call, "boolean expression")), "(call f x)");
}

TEST_F(Conditional_Test, SemicolonSeparator) {
    struct Case {
        const char* src;   // the separator is asked at the first token
        bool result;
        Token_Kind next;   // the token current afterwards
    };
    const Case cases[] = {
        {"; {", true, Token_Kind::Open_Brace},    // written ";" before "{"
        {"; x", true, Token_Kind::Ident},
        {"x\n{", false, Token_Kind::Ident},        // not at a semicolon
        {"\n{", false, Token_Kind::Semicolon},     // a line break before "{" is no separator
        {"\nx", true, Token_Kind::Ident},          // a line break before anything else is
        {"{", false, Token_Kind::Open_Brace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        vesk_ast::File* file = nullptr;
        // Start after a leading identifier so that a line break becomes an automatic semicolon.
        Parse_State p = start_on(std::string("a ") + c.src, {}, file);
        advance_token(p);
        EXPECT_EQ(parse_control_statement_semicolon_separator(p), c.result);
        EXPECT_EQ(p.current_token.kind, c.next);
        EXPECT_TRUE(recorded().empty());
    }
}

}  // namespace
}  // namespace vesk_parser::test
