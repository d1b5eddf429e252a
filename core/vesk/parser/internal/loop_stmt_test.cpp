// Loops: every `for` form and the unrolled loop.

#include <string>
#include <vector>

#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/stmt_test_support.h"

namespace vesk_parser::test {
namespace {

class Loop_Test : public Stmt_Test {};

constexpr Stmt_Setup file_scope{false};
constexpr Stmt_Setup strict{true, 0, false};

TEST_F(Loop_Test, ForForms) {
    run_stmt_cases({
        {"for {}", "(for nil nil nil {})"},
        {"for x {}", "(for nil x nil {})"},
        {"for i < n { f(i) }", "(for nil (< i n) nil {(expr (call f i))})"},
        {"for i := 0; i < n; i += 1 {}", "(for (var [i] nil [0]) (< i n) (+= [i] [1]) {})"},
        // the post statement left out, or all three
        {"for i := 0; i < n; {}", "(for (var [i] nil [0]) (< i n) nil {})"},
        {"for ;; {}", "(for nil nil nil {})"},
        {"for ; i < n; {}", "(for nil (< i n) nil {})"},
        {"for ; ; i += 1 {}", "(for nil nil (+= [i] [1]) {})"},
        // no compound literal in the header
        {"for x != T {}", "(for nil (!= x T) nil {})"},
        // "{" on the next line is accepted after every header
        {"for x\n{}", "(for nil x nil {})"},
        {"for x\n{}", "(for nil x nil {})", {}, strict},
        {"for i := 0; i < n; i += 1\n{}", "(for (var [i] nil [0]) (< i n) (+= [i] [1]) {})", {}, strict},
        {"for x in xs\n{}", "(for-in [x] xs {})", {}, strict},
        // do bodies
        {"for x do f()", "(for nil x nil (do (expr (call f))))"},
        {"for i := 0; i < n; i += 1 do f(i)", "(for (var [i] nil [0]) (< i n) (+= [i] [1]) (do (expr (call f i))))"},
        // labels and directives from the statement dispatcher
        {"outer: for {}", "outer:(for nil nil nil {})"},
    });
}

TEST_F(Loop_Test, RangeForms) {
    run_stmt_cases({
        {"for x in xs {}", "(for-in [x] xs {})"},
        {"for k, v in m { f(k, v) }", "(for-in [k v] m {(expr (call f k v))})"},
        {"for &x in xs {}", "(for-in [(& x)] xs {})"},
        {"for in xs {}", "(for-in [] xs {})"},
        // the expression may be a range
        {"for i in 0..<n {}", "(for-in [i] (..< 0 n) {})"},
        {"for in 0..=9 {}", "(for-in [] (..= 0 9) {})"},
        {"for x in xs do f(x)", "(for-in [x] xs (do (expr (call f x))))"},
        {"for in xs do f()", "(for-in [] xs (do (expr (call f))))"},
        // a do statement is at statement level in every form, so literals are taken there
        {"for x in xs do y = T{1}", "(for-in [x] xs (do (= [y] [(lit T 1)])))"},
        {"for in xs do y = T{1}", "(for-in [] xs (do (= [y] [(lit T 1)])))"},
        {"#reverse for x in xs {}", "(for-in-reverse [x] xs {})"},
        {"#reverse for in xs {}", "(for-in-reverse [] xs {})"},
        {"outer: for x in xs {}", "outer:(for-in [x] xs {})"},
    });
}

TEST_F(Loop_Test, ForErrors) {
    constexpr const char* do_line = "the body of a 'do' must be on the same line as the 'for' token";
    run_stmt_cases({
        {"for i := 0; {}", "(for (var [i] nil [0]) nil nil {})",
         {{1, 13, "Expected ';', followed by a condition expression and post statement, got {"}}},
        {"for i := 0; do f()", "(for (var [i] nil [0]) nil nil (do (expr (call f))))",
         {{1, 13, "Expected ';', followed by a condition expression and post statement, got do"}}},
        {"for i := 0; i < n {}", "(for (var [i] nil [0]) (< i n) nil {})", {{1, 19, "Expected ';', got {"}}},
        // the condition at the end of a line: the line break is no second ';', and
        // the post statement then finds no operand there
        {"for i := 0; i < n\n{}", "(for (var [i] nil [0]) (< i n) (expr Bad) {})",
         {{1, 18, "Expected ';', got newline"}, {1, 18, "expected an operand"}}},
        // a simple statement that is no expression cannot be the condition
        {"for x = 1 {}", "(for nil Bad nil {})", {{1, 5, "expected boolean expression, found a simple statement"}}},
        // a do body on the next line, once per loop, in every form
        {"for x do\nf()", "(for nil x nil (do (expr (call f))))", {{2, 1, do_line}}},
        {"for do\nf()", "(for nil nil nil (do (expr (call f))))", {{2, 1, do_line}}},
        {"for ;; do\nf()", "(for nil nil nil (do (expr (call f))))", {{2, 1, do_line}}},
        {"for x in xs do\nf()", "(for-in [x] xs (do (expr (call f))))", {{2, 1, do_line}}},
        {"for in xs do\nf()", "(for-in [] xs (do (expr (call f))))", {{2, 1, do_line}}},
        {"for x do {}", "(for nil x nil {})", {{1, 10, "expected a normal statement rather than a block statement"}}},
        // at file scope the loop is reported, its block is not
        {"for {}", "(for nil nil nil {})", {{1, 1, "you cannot use a for statement in the file scope"}}, file_scope},
        {"for x in xs do f()", "(for-in [x] xs (do (expr (call f))))",
         {{1, 1, "you cannot use a for statement in the file scope"}}, file_scope},
        {"#reverse for x {}", "(for nil x nil {})", {{1, 10, "#reverse can only be applied to a 'for in' statement"}}},
    });
}

// `for in` directly followed by a line break: this form steps over no
// semicolon before its body, so the missing "{" is reported.
TEST_F(Loop_Test, BareRangeBodyOnNextLine) {
    Stmt_Outcome out = Stmt_Test::parse("for in xs\n{}", strict, false, false);
    ASSERT_FALSE(out.diags.empty());
    EXPECT_EQ(out.diags[0], (Short_Diag{1, 10, "expected '{', got 'newline'"}));
    ASSERT_EQ(out.stmts.size(), 1u);
    EXPECT_NE(vesk_ast::as<vesk_ast::Range_Stmt>(out.stmts[0]), nullptr);
}

TEST_F(Loop_Test, LoopPositions) {
    Stmt_Outcome out = Stmt_Test::parse("for x in xs {}");
    const auto* range = vesk_ast::as<vesk_ast::Range_Stmt>(out.stmts[0]);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->for_pos.column, 1);
    EXPECT_EQ(range->in_pos.column, 7);
    EXPECT_EQ(range->node.stmt_base.end.column, 15);
    EXPECT_FALSE(range->reverse);
    EXPECT_EQ(range->label, nullptr);

    out = Stmt_Test::parse("for in xs {}");
    range = vesk_ast::as<vesk_ast::Range_Stmt>(out.stmts[0]);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->in_pos.column, 5);
    EXPECT_EQ(range->vals.len, 0);

    out = Stmt_Test::parse("for i := 0; i < n; i += 1 do f(i)", {}, true);
    EXPECT_EQ(out.tree,
              "(for@1:1-1:34 (var@1:5-1:11 [i@1:5-1:6] nil [0@1:10-1:11]) (<@1:13-1:18 i@1:13-1:14 n@1:17-1:18) "
              "(+=@1:20-1:26 [i@1:20-1:21] [1@1:25-1:26]) (do@1:30-1:34 (expr@1:30-1:34 (call@1:30-1:34 f@1:30-1:31 "
              "i@1:32-1:33))))");
    const auto* loop = vesk_ast::as<vesk_ast::For_Stmt>(out.stmts[0]);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->for_pos.column, 1);
}

TEST_F(Loop_Test, UnrolledLoops) {
    constexpr const char* do_line = "the body of a 'do' must be on the same line as the 'for' token";
    run_stmt_cases({
        {"inline for x in xs {}", "(inline-for x nil xs {})"},
        {"inline for k, v in m { f(k, v) }", "(inline-for k v m {(expr (call f k v))})"},
        {"inline for in xs {}", "(inline-for nil nil xs {})"},
        {"inline for i in 0..<4 {}", "(inline-for i nil (..< 0 4) {})"},
        {"#unroll for i in 0..<4 {}", "(inline-for i nil (..< 0 4) {})"},
        {"inline for x in xs do f(x)", "(inline-for x nil xs (do (expr (call f x))))"},
        {"inline for x in xs do y = T{1}", "(inline-for x nil xs (do (= [y] [(lit T 1)])))"},
        {"inline for x in xs do\nf(x)", "(inline-for x nil xs (do (expr (call f x))))", {{2, 1, do_line}}},
        {"#unroll for x in xs do\nf(x)", "(inline-for x nil xs (do (expr (call f x))))", {{2, 1, do_line}}},
        // the name count is checked; the whole loop is still read
        {"inline for a, b, c in xs { f() }", "BadStmt", {{1, 8, "expected either 1 or 2 identifiers"}}},
        // a braced body is a block statement: reported at file scope
        {"inline for x in xs {}", "(inline-for x nil xs {})",
         {{1, 20, "you cannot use a block statement in the file scope"}}, file_scope},
    });
}

TEST_F(Loop_Test, UnrolledLoopPositions) {
    Stmt_Outcome out = Stmt_Test::parse("inline for x in xs {}");
    const auto* loop = vesk_ast::as<vesk_ast::Inline_Range_Stmt>(out.stmts[0]);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->inline_pos.column, 1);
    EXPECT_EQ(loop->node.stmt_base.pos.column, 1);
    EXPECT_EQ(loop->for_pos.column, 8);
    EXPECT_EQ(loop->in_pos.column, 14);
    EXPECT_EQ(loop->node.stmt_base.end.column, 22);

    // Through the directive, the loop starts at the word "unroll", not at the '#'.
    out = Stmt_Test::parse("#unroll for x in xs {}");
    loop = vesk_ast::as<vesk_ast::Inline_Range_Stmt>(out.stmts[0]);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->inline_pos.column, 2);
    EXPECT_EQ(loop->node.stmt_base.pos.column, 2);
    EXPECT_EQ(loop->for_pos.column, 9);

    // A wrong name count: the Bad_Stmt spans the introducing token to the end of the body.
    out = Stmt_Test::parse("inline for a, b, c in xs { f() }", {}, true);
    EXPECT_EQ(out.tree, "BadStmt@1:1-1:33");
    out = Stmt_Test::parse("#unroll for a, b, c in xs {}", {}, true);
    EXPECT_EQ(out.tree, "BadStmt@1:2-1:29");
}

// The first statement of the body of the procedure literal `e` (looked for
// through the left operands of binary expressions), printed.
std::string first_stmt_of_proc(const vesk_ast::Expr* e) {
    while (const auto* b = vesk_ast::as<vesk_ast::Binary_Expr>(e)) e = b->left;
    const auto* lit = vesk_ast::as<vesk_ast::Proc_Lit>(e);
    if (lit == nullptr) return "no procedure literal";
    const auto* body = vesk_ast::as<vesk_ast::Block_Stmt>(lit->body);
    if (body == nullptr || body->stmts.len == 0) return "no statement";
    return print_stmt(body->stmts[0]);
}

// A procedure literal written in an if header or in the case list of a value
// switch is parsed where `in` (and in a case list `..<`) are operators; the
// loop and switch headers in its body still take `in` as their clause.
TEST_F(Loop_Test, HeadersInsideProceduresInHeaders) {
    Stmt_Outcome out = Stmt_Test::parse("if proc() { for v in xs {} } != nil {}");
    ASSERT_EQ(out.stmts.size(), 1u);
    EXPECT_TRUE(out.diags.empty());
    const auto* s = vesk_ast::as<vesk_ast::If_Stmt>(out.stmts[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(first_stmt_of_proc(s->cond), "(for-in [v] xs {})");

    out = Stmt_Test::parse("if proc() { switch v in x {} } != nil {}");
    ASSERT_EQ(out.stmts.size(), 1u);
    EXPECT_TRUE(out.diags.empty());
    s = vesk_ast::as<vesk_ast::If_Stmt>(out.stmts[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(first_stmt_of_proc(s->cond), "(type-switch (in [v] [x]) {})");

    out = Stmt_Test::parse("switch x {\ncase proc() { for i in 0..<n {} }:\n}");
    ASSERT_EQ(out.stmts.size(), 1u);
    EXPECT_TRUE(out.diags.empty());
    const auto* sw = vesk_ast::as<vesk_ast::Switch_Stmt>(out.stmts[0]);
    ASSERT_NE(sw, nullptr);
    const auto* body = vesk_ast::as<vesk_ast::Block_Stmt>(sw->body);
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->stmts.len, 1);
    const auto* clause = vesk_ast::as<vesk_ast::Case_Clause>(body->stmts[0]);
    ASSERT_NE(clause, nullptr);
    ASSERT_EQ(clause->list.len, 1);
    EXPECT_EQ(first_stmt_of_proc(clause->list[0]), "(for-in [i] (..< 0 n) {})");
}

// Loops nested inside loop bodies are bounded by the dispatcher's nesting
// bound: reported once, no stack overflow.
TEST_F(Loop_Test, DeeplyNestedLoopsAreBounded) {
    for (const char* unit : {"for x { ", "for x do ", "for in xs do ", "for x in xs { ", "inline for x in xs { ",
                             "inline for x in xs do "}) {
        SCOPED_TRACE(unit);
        std::string src;
        for (int i = 0; i < 100000; i += 1) src += unit;
        Stmt_Outcome out = Stmt_Test::parse(src, {}, false, false);
        int nesting_reports = 0;
        for (const Short_Diag& d : out.diags) nesting_reports += d.message.find("nested too deeply") != std::string::npos;
        EXPECT_EQ(nesting_reports, 1);
    }
}

}  // namespace
}  // namespace vesk_parser::test
