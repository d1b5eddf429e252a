// Call expressions (named and spread arguments, "->" calls) and compound literals.

#include "core/vesk/parser/internal/expr_test_support.h"

namespace vesk_parser::test {
namespace {

using vesk_tokenizer::Token_Kind;

TEST_F(Expr_Test, Calls) {
    run_cases({
        {"f()", "(call f)"},
        {"f(a)", "(call f a)"},
        {"f(a, b + 1)", "(call f a (+ b 1))"},
        {"f(a,)", "(call f a)"},
        {"f(a, b = 1)", "(call f a (= b 1))"},
        {"f(x = {1, 2})", "(call f (= x (lit nil 1 2)))"},
        {"f(r = 0..<n)", "(call f (= r (..< 0 n)))"},
        {"f(..xs)", "(call f xs | ..)"},
        {"f(..xs, y = 1)", "(call f xs (= y 1) | ..)"},
        {"f(a)(b)", "(call (call f a) b)"},
        {"a.b(c)", "(call (. a b) c)"},
        {"f(\n\ta,\n\tb,\n)", "(call f a b)"},
        // Positional arguments keep the caller's range setting.
        // The closer reports the stray range once, skips to the ")" and leaves it current.
        {"f(0..<n)", "(call f 0)", {{1, 4, "expected ')' after argument list, got '..<'"}}, ")"},
        {"f(0..<n)", "(call f (..< 0 n))", {}, "newline", {.ranges_allowed = true}},
    });
    run_cases(
        {
            {"f()", "(call@1:1-1:4 f@1:1-1:2)"},
            {"f(a, b = 1)", "(call@1:1-1:12 f@1:1-1:2 a@1:3-1:4 (=@1:6-1:11 b@1:6-1:7 1@1:10-1:11))"},
            {"f(a, ..b, ..c)", "(call@1:1-1:15 f@1:1-1:2 a@1:3-1:4 b@1:8-1:9 c@1:13-1:14 | ..@1:11)",
             {{1, 13, "Positional arguments are not allowed after '..'"}}},
            {"(f)(x)", "(call@1:1-1:7 (paren@1:1-1:4 f@1:2-1:3) x@1:5-1:6)"},
        },
        true);
}

TEST_F(Expr_Test, CallFields) {
    Expr_Outcome out = parse("f ( a )");
    const auto* call = vesk_ast::as<vesk_ast::Call_Expr>(out.expr);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->open.column, 3);
    EXPECT_EQ(call->close.column, 7);
    EXPECT_EQ(call->ellipsis.kind, Token_Kind::Invalid);
    EXPECT_EQ(call->ellipsis.pos.line, 0);
    EXPECT_EQ(call->inlining, vesk_ast::Proc_Inlining::None);

    out = parse("f()");
    call = vesk_ast::as<vesk_ast::Call_Expr>(out.expr);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args.len, 0);
    EXPECT_EQ(call->args.data, nullptr);

    out = parse("f(a, b = 1)");
    call = vesk_ast::as<vesk_ast::Call_Expr>(out.expr);
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->args.len, 2);
    const auto* named = vesk_ast::as<vesk_ast::Field_Value>(call->args[1]);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->sep.column, 8);

    out = parse("f(..xs)");
    call = vesk_ast::as<vesk_ast::Call_Expr>(out.expr);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->ellipsis.kind, Token_Kind::Ellipsis);
    EXPECT_EQ(call->ellipsis.text, "..");
    EXPECT_EQ(call->ellipsis.pos.column, 3);
}

TEST_F(Expr_Test, SpreadAndNamedArgumentRules) {
    run_cases({
        {"f(..xs, y)", "(call f xs y | ..)", {{1, 9, "Positional arguments are not allowed after '..'"}}},
        {"f(a, ..b, ..c)", "(call f a b c | ..)", {{1, 13, "Positional arguments are not allowed after '..'"}}},
        {"f(..x = 1)", "(call f (= x 1) | ..)", {{1, 3, "'..' must be applied to value rather than a field name"}}},
        // The spread of a named argument still counts for the arguments after it.
        {"f(..x = 1, y)", "(call f (= x 1) y | ..)",
         {{1, 3, "'..' must be applied to value rather than a field name"},
          {1, 12, "Positional arguments are not allowed after '..'"}}},
        {"f(..a, b = 1, c)", "(call f a (= b 1) c | ..)", {{1, 15, "Positional arguments are not allowed after '..'"}}},
    });
}

TEST_F(Expr_Test, CallErrors) {
    run_cases({
        // The "," or "=" is reported, then the argument is parsed from it.
        {"f(, a)", "(call f Bad)",
         {{1, 3, "expected an expression not ,"}, {1, 3, "expected an operand"},
          {1, 7, "expected ')' after argument list, got 'EOF'"}}, "EOF"},
        {"f(= a)", "(call f Bad)",
         {{1, 3, "expected an expression not ="}, {1, 3, "expected an operand"},
          {1, 7, "expected ')' after argument list, got 'EOF'"}}, "EOF"},
        // The line break before the missing ")" is stepped over silently.
        {"f(a", "(call f a)", {{1, 4, "expected ')' after argument list, got 'EOF'"}}, "EOF"},
        {"f(a b) + c", "(call f a)", {{1, 5, "expected ')' after argument list, got 'identifier'"}}, ")"},
        {"f(a; b)", "(call f a)", {{1, 7, "expected a comma, got ;"}, {1, 6, "expected ')' after argument list, got 'identifier'"}}, ")"},
    });
}

TEST_F(Expr_Test, ArrowCalls) {
    run_cases({
        {"obj->m(1)", "(selcall (-> obj m) (call (-> obj m) 1))"},
        {"(obj->m)(1)", "(selcall (-> obj m) (call (paren (-> obj m)) 1))"},
        {"obj.m(1)", "(call (. obj m) 1)"},
        {"a.b->c()", "(selcall (-> (. a b) c) (call (-> (. a b) c)))"},
    });
    Expr_Outcome out = parse("obj->m(1)");
    const auto* sc = vesk_ast::as<vesk_ast::Selector_Call_Expr>(out.expr);
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->expr, sc->call->expr);  // the very same selector node
    EXPECT_FALSE(sc->modified_call);
    EXPECT_EQ(out.expr->expr_base.pos.column, sc->call->node.expr_base.pos.column);
    EXPECT_EQ(out.expr->expr_base.end.column, sc->call->node.expr_base.end.column);
    EXPECT_EQ(out.expr->expr_base.end.column, 10);
}

// ---- Compound literals ------------------------------------------------------------------

TEST_F(Expr_Test, CompoundLiterals) {
    run_cases({
        {"{}", "(lit nil)"},
        {"{1, 2}", "(lit nil 1 2)"},
        {"{1, 2,}", "(lit nil 1 2)"},
        {"T{1, 2}", "(lit T 1 2)"},
        {"{x = 1, y = 2}", "(lit nil (= x 1) (= y 2))"},
        {"{0..<3 = v}", "(lit nil (= (..< 0 3) v))"},
        {"{{1, 2}, {3}}", "(lit nil (lit nil 1 2) (lit nil 3))"},
        {"{{} = {}}", "(lit nil (= (lit nil) (lit nil)))"},
        {"{\n\t1,\n\t2\n}", "(lit nil 1 2)"},
        {"T{\n\tx = 1,\n}", "(lit T (= x 1))"},
        {"a.T{1}", "(lit (. a T) 1)"},
        {"{a ? b : c}", "(lit nil (? a b : c))"},
    });
    run_cases(
        {
            {"{}", "(lit@1:1-1:3 nil)"},
            {"T{ 1 }", "(lit@1:1-1:7 T@1:1-1:2 1@1:4-1:5)"},
            {"{a = b}", "(lit@1:1-1:8 nil (=@1:2-1:7 a@1:2-1:3 b@1:6-1:7))"},
            {"{\n}", "(lit@1:1-2:2 nil)"},
        },
        true);
}

TEST_F(Expr_Test, CompoundLiteralFields) {
    Expr_Outcome out = parse("T{1, 2}");
    const auto* lit = vesk_ast::as<vesk_ast::Comp_Lit>(out.expr);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->open.column, 2);
    EXPECT_EQ(lit->close.column, 7);
    EXPECT_EQ(lit->tag, nullptr);

    out = parse("{}");
    lit = vesk_ast::as<vesk_ast::Comp_Lit>(out.expr);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->type, nullptr);
    EXPECT_EQ(lit->elems.len, 0);
    EXPECT_EQ(lit->elems.data, nullptr);

    out = parse("{a = b}");
    lit = vesk_ast::as<vesk_ast::Comp_Lit>(out.expr);
    ASSERT_NE(lit, nullptr);
    ASSERT_EQ(lit->elems.len, 1);
    const auto* fv = vesk_ast::as<vesk_ast::Field_Value>(lit->elems[0]);
    ASSERT_NE(fv, nullptr);
    EXPECT_EQ(fv->sep.column, 4);
}

TEST_F(Expr_Test, CompoundLiteralErrors) {
    run_cases({
        // After `b` the list expects "," or "}".
        {"{a = b = c}", "(lit nil (= a b))", {{1, 8, "expected '}' after field list, got '='"}}, "}"},
        {"{1; 2}", "(lit nil 1)", {{1, 6, "expected a comma, got ;"}, {1, 5, "expected '}' after field list, got 'integer'"}}, "}"},
        {"{1, 2", "(lit nil 1 2)", {{1, 6, "expected '}' after field list, got 'EOF'"}}, "EOF"},
        {"{1 2}", "(lit nil 1)", {{1, 4, "expected '}' after field list, got 'integer'"}}, "}"},
    });
    // The depth is back after a literal, also when its closer reported an error.
    Expr_Outcome out = parse("{1 2}", {.expression_depth = 3});
    EXPECT_EQ(out.state.expression_depth, 3);
}

TEST_F(Expr_Test, IsLiteralType) {
    struct Row {
        const char* src;
        bool literal_type;
    };
    const Row rows[] = {
        {"T", true},         {"(T)", true},      {"((T))", true},    {"a.T", true},
        {"Vec(f32)", true},  {"[]", true},       {"[dynamic]", true}, {"map[]", true},
        {"matrix[1,2]", true}, {"^", false},     {"[^]", false},     {"a[i]", false},
        {"distinct", false}, {"$T", false},      {"typeid", false},  {"1", false},
        {"-x", false},       {"p^", false},      {"a + b", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.src);
        Parse_State p = recording_parser();
        start(p, make_file(r.src));
        p.types_allowed = true;  // an operand alone, no literal after it
        vesk_ast::Expr* e = parse_expr(p, true);
        EXPECT_EQ(is_literal_type(e), r.literal_type);
    }
    EXPECT_FALSE(is_literal_type(nullptr));
    auto* bad = vesk_ast::new_from_positions<vesk_ast::Bad_Expr>({}, {});
    EXPECT_TRUE(is_literal_type(vesk_ast::expr_of(bad)));
}

}  // namespace
}  // namespace vesk_parser::test
