// Postfix forms: indexing, slicing, matrix indexing, selectors, type
// assertions, dereference, or_return, or_break/or_continue, and how the
// left-hand-side flag and the depth decide compound literals and "++"/"--".

#include "core/vesk/parser/internal/expr_test_support.h"

namespace vesk_parser::test {
namespace {

using vesk_tokenizer::Token_Kind;

TEST_F(Expr_Test, IndexSliceAndMatrixIndex) {
    run_cases({
        {"a[i]", "(index a i)"},
        {"a[i + 1]", "(index a (+ i 1))"},
        {"a[i][j]", "(index (index a i) j)"},
        {"a[:]", "(slice a nil : nil)"},
        {"a[2:]", "(slice a 2 : nil)"},
        {"a[:n]", "(slice a nil : n)"},
        {"a[lo:hi]", "(slice a lo : hi)"},
        {"m[1, 2]", "(mindex m 1 2)"},
        // Inside brackets the depth is not negative, so `in` is an operator there.
        {"a[x in s]", "(index a (in x s))", {}, "newline", {.expression_depth = -1}},
    });
    run_cases(
        {
            {"a[ i ]", "(index@1:1-1:7 a@1:1-1:2 i@1:4-1:5)"},
            {"ab[1:2]", "(slice@1:1-1:8 ab@1:1-1:3 1@1:4-1:5 : 2@1:6-1:7)"},
            {"m[1,2]", "(mindex@1:1-1:7 m@1:1-1:2 1@1:3-1:4 2@1:5-1:6)"},
        },
        true);
}

TEST_F(Expr_Test, BracketErrors) {
    run_cases({
        // A range in place of ":" is reported and taken as the interval.
        {"a[1..2]", "(slice a 1 .. 2)", {{1, 4, "expected a colon, not a range"}}},
        {"a[..<n]", "(slice a nil ..< n)", {{1, 3, "expected a colon, not a range"}}},
        {"a[0..=]", "(slice a 0 ..= nil)", {{1, 4, "expected a colon, not a range"}}},
        // Ranges are no operators inside brackets, even where they are outside.
        {"a[1..2]", "(slice a 1 .. 2)", {{1, 4, "expected a colon, not a range"}}, "newline", {.ranges_allowed = true}},
        {"m[1,]", "(mindex m 1 nil)", {{1, 6, "matrix index expressions require both row and column indices"}}},
        {"m[1,] + x", "(+ (mindex m 1 nil) x)", {{1, 7, "matrix index expressions require both row and column indices"}}},
        {"a[i", "(index a i)", {{1, 4, "expected ']', got 'newline'"}}, "EOF"},
        {"a[i j", "(index a i)", {{1, 5, "expected ']', got 'identifier'"}}},
        {"a[]", "(index a Bad)", {{1, 3, "expected an operand"}, {1, 4, "expected ']', got 'newline'"}}, "EOF"},
    });
}

TEST_F(Expr_Test, BracketFields) {
    Expr_Outcome out = parse("a[lo:hi]");
    const auto* slice = vesk_ast::as<vesk_ast::Slice_Expr>(out.expr);
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(slice->open.column, 2);
    EXPECT_EQ(slice->interval.kind, Token_Kind::Colon);
    EXPECT_EQ(slice->interval.pos.column, 5);
    EXPECT_EQ(slice->close.column, 8);

    out = parse("a[1..<2]");
    slice = vesk_ast::as<vesk_ast::Slice_Expr>(out.expr);
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(slice->interval.kind, Token_Kind::Range_Half);

    out = parse("m[1, 2]");
    const auto* matrix = vesk_ast::as<vesk_ast::Matrix_Index_Expr>(out.expr);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->open.column, 2);
    EXPECT_EQ(matrix->close.column, 7);

    // The closer's position is that of the token taken in its place.
    out = parse("a[i j");
    const auto* index = vesk_ast::as<vesk_ast::Index_Expr>(out.expr);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->open.column, 2);
    EXPECT_EQ(index->close.column, 5);
    EXPECT_EQ(out.expr->expr_base.end.column, 6);
}

TEST_F(Expr_Test, SelectorsAndAssertions) {
    run_cases({
        {"a.b", "(. a b)"},
        {"a.b.c", "(. (. a b) c)"},
        {"p->f", "(-> p f)"},
        {"x.()", "(assert x Bad)", {{1, 4, "expected a type"}}},  // types are not parsed yet
        {"x.?", "(assert x (?))"},
        {"p^", "(deref p)"},
        {"p^.x", "(. (deref p) x)"},
        {"p^^", "(deref (deref p))"},
        {"a.b[i].c^", "(deref (. (index (. a b) i) c))"},
        {"-a.b", "(- (. a b))"},
        {"!x.y", "(! (. x y))"},
        {"&a[i]", "(& (index a i))"},
        {"x.? or_else y", "(or_else (assert x (?)) y)"},
        // A "?" ends the postfix loop and is then the conditional operator.
        {"a.b ? c : d", "(? (. a b) c : d)"},
    });
    run_cases(
        {
            {"a.bc", "(.@1:1-1:5 a@1:1-1:2 bc@1:3-1:5)"},
            {"x.?", "(assert@1:1-1:4 x@1:1-1:2 (?@1:3-1:4))"},
            {"x.()", "(assert@1:1-1:5 x@1:1-1:2 Bad@1:4-1:5)", {{1, 4, "expected a type"}}},
            {"pp^", "(deref@1:1-1:4 pp@1:1-1:3)"},
        },
        true);
}

TEST_F(Expr_Test, AssertionFields) {
    Expr_Outcome out = parse("x.( )");
    const auto* a = vesk_ast::as<vesk_ast::Type_Assertion>(out.expr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->dot.column, 2);
    EXPECT_EQ(a->open.column, 3);
    EXPECT_EQ(a->close.column, 5);

    out = parse("x.?");
    a = vesk_ast::as<vesk_ast::Type_Assertion>(out.expr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->dot.column, 2);
    EXPECT_EQ(a->open.line, 0);
    EXPECT_EQ(a->close.line, 0);
    const auto* q = vesk_ast::as<vesk_ast::Unary_Expr>(a->type);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->op.kind, Token_Kind::Question);
    EXPECT_EQ(q->expr, nullptr);

    out = parse("p->f");
    const auto* s = vesk_ast::as<vesk_ast::Selector_Expr>(out.expr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->op.kind, Token_Kind::Arrow_Right);
    EXPECT_EQ(s->op.pos.column, 2);

    out = parse("p ^");
    const auto* d = vesk_ast::as<vesk_ast::Deref_Expr>(out.expr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->op.kind, Token_Kind::Pointer);
    EXPECT_EQ(d->op.pos.column, 3);
}

TEST_F(Expr_Test, SelectorErrors) {
    run_cases({
        {"x. 5", "Bad", {{1, 4, "expected a selector"}}},
        {"x.\"s\" + 1", "(+ Bad 1)", {{1, 3, "expected a selector"}}},
        {"p->1", "Bad", {{1, 4, "expected a selector"}}},
        {"p->(x)", "Bad", {{1, 4, "expected a selector"}}, "identifier"},
        {"x.(", "(assert x Bad)", {{1, 4, "expected a type"}, {1, 4, "expected ')', got 'EOF'"}}, "EOF"},
    });
    // The Bad_Expr spans the operand and the "." or "->".
    run_cases({{"ab. 5", "Bad@1:1-1:4", {{1, 5, "expected a selector"}}},
               {"ab->5", "Bad@1:1-1:5", {{1, 5, "expected a selector"}}}},
              true);
}

TEST_F(Expr_Test, OrReturnAndOrBranch) {
    run_cases({
        {"x or_return", "(or_return x)"},
        {"f(x) or_return", "(or_return (call f x))"},
        {"x or_break", "(or_break x)"},
        {"x or_continue", "(or_continue x)"},
        {"x or_continue outer", "(or_continue x outer)"},
        {"x or_break outer.y", "(. (or_break x outer) y)"},
        {"x or_return + 1", "(+ (or_return x) 1)"},
        {"a or_else b or_return", "(or_else a (or_return b))"},
    });
    run_cases(
        {
            {"x or_return", "(or_return@1:1-1:12 x@1:1-1:2)"},
            {"x or_break", "(or_break@1:1-1:11 x@1:1-1:2)"},
            {"x or_continue outer", "(or_continue@1:1-1:20 x@1:1-1:2 outer@1:15-1:20)"},
        },
        true);

    // At a line end a semicolon stands between the keyword and the next line's identifier.
    Expr_Outcome out = parse("x or_break\nouter");
    EXPECT_EQ(out.tree, "(or_break x)");
    EXPECT_EQ(out.next, "newline");
}

// The left-hand-side flag decides only the first postfix step; a negative
// depth (a control-statement header) keeps every "{" for the body.
TEST_F(Expr_Test, CompoundLiteralAfterAnOperand) {
    const Expr_Setup lhs{.lhs = true};
    const Expr_Setup header{.expression_depth = -1};
    run_cases({
        {"T{1, 2}", "(lit T 1 2)"},
        {"T{}", "T", {}, "{", lhs},
        {"pkg.T{}", "(lit (. pkg T))", {}, "newline", lhs},
        {"T{}", "T", {}, "{", header},
        {"f(x){}", "(lit (call f x))"},
        {"(T){}", "(lit (paren T))"},
        {"T{}.x", "(. (lit T) x)"},
        // Only types can have literals: not a pointer, not an index.
        {"a[i]{}", "(index a i)", {}, "{"},
        {"p^{}", "(deref p)", {}, "{"},
        {"1{}", "1", {}, "{"},
        // Inside brackets in a header the depth is 0 again, so a literal may stand there.
        {"a[T{1}]", "(index a (lit T 1))", {}, "newline", header},
        {"f(T{1})", "(call f (lit T 1))", {}, "newline", header},
    });
}

TEST_F(Expr_Test, UnsupportedPostfixIncrementAndDecrement) {
    const Expr_Setup lhs{.lhs = true};
    run_cases({
        {"x++", "x", {{1, 2, "postfix '++' operator is not supported"}}},
        {"x-- + 1", "(+ x 1)", {{1, 2, "postfix '--' operator is not supported"}}},
        {"x++.y", "(. x y)", {{1, 2, "postfix '++' operator is not supported"}}},
        // On a left-hand side the statement parser deals with it.
        {"x++", "x", {}, "++", lhs},
        {"a.b--", "(. a b)", {}, "--", lhs},
    });
}

}  // namespace
}  // namespace vesk_parser::test
