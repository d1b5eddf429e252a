// Operands, unary and binary expressions: source text of one expression ->
// printed tree, exact diagnostics and the token left current.

#include <string>
#include <vector>

#include "core/vesk/parser/internal/expr_test_support.h"
#include "core/vesk/parser/internal/nesting.h"

namespace vesk_parser::test {
namespace {

using vesk_tokenizer::Token_Kind;

// ---- Operands ---------------------------------------------------------------------

TEST_F(Expr_Test, Operands) {
    run_cases({
        {"a", "a"},
        {"_", "_"},
        {"123", "123"},
        {"0x1F", "0x1F"},
        {"1.5e3", "1.5e3"},
        {"2i", "2i"},
        {"'x'", "'x'"},
        {R"("a\tb")", R"("a\tb")"},
        {"`raw`", "`raw`"},
        {"---", "---"},
        {"context", "context"},
        {"typeid", "typeid"},
        {"(a)", "(paren a)"},
        {"((a))", "(paren (paren a))"},
        {"(a + b) * c", "(* (paren (+ a b)) c)"},
        {"$T", "($ T)"},
    });
}

TEST_F(Expr_Test, OperandPositions) {
    run_cases(
        {
            {"abc", "abc@1:1-1:4"},
            {"  42", "42@1:3-1:5"},
            {"---", "---@1:1-1:4"},
            {"context", "context@1:1-1:8"},
            {"typeid", "typeid@1:1-1:7"},
            {"( a )", "(paren@1:1-1:6 a@1:3-1:4)"},
            {"$T", "($@1:1-1:3 T@1:2-1:3)"},
            {"\"x\"", "\"x\"@1:1-1:4"},
        },
        true);
}

TEST_F(Expr_Test, OperandFieldsAndTokens) {
    Expr_Outcome out = parse("(  x )");
    const auto* paren = vesk_ast::as<vesk_ast::Paren_Expr>(out.expr);
    ASSERT_NE(paren, nullptr);
    EXPECT_EQ(paren->open.column, 1);
    EXPECT_EQ(paren->close.column, 6);

    out = parse("---");
    const auto* undef = vesk_ast::as<vesk_ast::Undef>(out.expr);
    ASSERT_NE(undef, nullptr);
    EXPECT_EQ(undef->tok, Token_Kind::Undef);

    out = parse("context");
    const auto* implicit = vesk_ast::as<vesk_ast::Implicit>(out.expr);
    ASSERT_NE(implicit, nullptr);
    EXPECT_EQ(implicit->tok.kind, Token_Kind::Context);
    EXPECT_EQ(implicit->tok.text, "context");
    EXPECT_EQ(implicit->tok.pos.column, 1);

    out = parse("  1.25");
    const auto* lit = vesk_ast::as<vesk_ast::Basic_Lit>(out.expr);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->tok.kind, Token_Kind::Float);
    EXPECT_EQ(lit->tok.pos.column, 3);

    out = parse("typeid");
    const auto* type = vesk_ast::as<vesk_ast::Typeid_Type>(out.expr);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->tok, Token_Kind::Typeid);
    EXPECT_EQ(type->specialization, nullptr);

    out = parse("$T");
    const auto* poly = vesk_ast::as<vesk_ast::Poly_Type>(out.expr);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->dollar.column, 1);
    EXPECT_EQ(poly->specialization, nullptr);
}

// A type position where no type starts reports "expected a type" and leaves
// its token current, and the forms around it are still built.
TEST_F(Expr_Test, TypeFormsAroundAMissingType) {
    run_cases({
        {"[]", "(array nil Bad)", {{1, 3, "expected a type"}}},
        {"[?]", "(array (?) Bad)", {{1, 4, "expected a type"}}},
        {"[3]", "(array 3 Bad)", {{1, 4, "expected a type"}}},
        {"[n + 1]", "(array (+ n 1) Bad)", {{1, 8, "expected a type"}}},
        {"[^]", "([^] Bad)", {{1, 4, "expected a type"}}},
        {"[dynamic]", "([dynamic] Bad)", {{1, 10, "expected a type"}}},
        {"^", "(^ Bad)", {{1, 2, "expected a type"}}},
        {"distinct", "(distinct Bad)", {{1, 9, "expected a type"}}, "EOF"},  // no line-end semicolon after a keyword
        {"$T/", "($ T Bad)", {{1, 4, "expected a type"}}, "EOF"},
        {"[]int", "(array nil int)"},
        {"map[]", "(map Bad Bad)", {{1, 5, "expected a type"}, {1, 6, "expected a type"}}},
        {"matrix[2, 3]", "(matrix 2 3 Bad)", {{1, 13, "expected a type"}}},
    });
    run_cases(
        {
            // A form ends where its type ends: here the Bad_Expr over the line-end semicolon.
            {"[3]", "(array@1:1-1:5 3@1:2-1:3 Bad@1:4-1:5)", {{1, 4, "expected a type"}}},
            {"[?]", "(array@1:1-1:5 (?@1:2-1:3) Bad@1:4-1:5)", {{1, 4, "expected a type"}}},
            {"^", "(^@1:1-1:3 Bad@1:2-1:3)", {{1, 2, "expected a type"}}},
            {"$T/", "($@1:1-1:4 T@1:2-1:3 Bad@1:4-1:4)", {{1, 4, "expected a type"}}, "EOF"},
        },
        true);
}

TEST_F(Expr_Test, TypeForms) {
    run_cases({
        {"[]int", "(array nil int)"},
        {"[?]int", "(array (?) int)"},
        {"[3]int", "(array 3 int)"},
        {"[N * 2][]f32", "(array (* N 2) (array nil f32))"},
        {"[^]int", "([^] int)"},
        {"[dynamic]int", "([dynamic] int)"},
        {"^int", "(^ int)"},
        {"^^T", "(^ (^ T))"},
        {"[]^int", "(array nil (^ int))"},
        {"distinct int", "(distinct int)"},
        {"$T/Some(int)", "($ T (call Some int))"},
        {"$T/[]U", "($ T (array nil U))"},
        {"map[string]int", "(map string int)"},
        {"map[K][]V", "(map K (array nil V))"},
        {"matrix[2, 3]f32", "(matrix 2 3 f32)"},
        {"[]pkg.T", "(array nil (. pkg T))"},
        {"$_/int", "($ _ int)", {{1, 2, "invalid polymorphic type definition with a blank identifier"}}},
        // A literal may follow an array, map or matrix type, not a pointer type.
        {"[3]int{1, 2, 3}", "(lit (array 3 int) 1 2 3)"},
        {"map[K]V{}", "(lit (map K V))"},
        {"[^]int{}", "([^] int)", {}, "{"},
        {"^T{}", "(^ T)", {}, "{"},
    });
    run_cases(
        {
            {"[]int", "(array@1:1-1:6 nil int@1:3-1:6)"},
            {"$T/U", "($@1:1-1:5 T@1:2-1:3 U@1:4-1:5)"},
            {"^int", "(^@1:1-1:5 int@1:2-1:5)"},
            {"map[K]V", "(map@1:1-1:8 K@1:5-1:6 V@1:7-1:8)"},
            {"matrix[2, 3]f32", "(matrix@1:1-1:16 2@1:8-1:9 3@1:11-1:12 f32@1:13-1:16)"},
        },
        true);
}

TEST_F(Expr_Test, ConversionsAndAssertionsWithTypes) {
    run_cases({
        {"cast(int) x", "(cast int x)"},
        {"transmute([4]u8) x", "(transmute (array 4 u8) x)"},
        {"cast(int) a + b", "(+ (cast int a) b)"},
        {"cast(int) f(x)", "(cast int (call f x))"},
        {"cast(T) -x", "(cast T (- x))"},
        {"x.(int)", "(assert x int)"},
        {"x.(^T).y", "(. (assert x (^ T)) y)"},
        {"cast(int)", "(cast int Bad)", {{1, 10, "expected an operand"}}},
    });
    run_cases({{"cast(int) x", "(cast@1:1-1:12 int@1:6-1:9 x@1:11-1:12)"},
               {"x.(int)", "(assert@1:1-1:8 x@1:1-1:2 int@1:4-1:7)"}},
              true);
}

// Types recurse through operands; their nesting is bounded as well.
TEST_F(Expr_Test, HostileTypeNesting) {
    constexpr int n = 100000;
    for (const std::string& src : {repeat("^", n) + "int", repeat("[]", n) + "int", repeat("map[K]", n) + "V",
                                   "cast(" + repeat("^", n) + "int) x"}) {
        SCOPED_TRACE(src.substr(0, 24));
        Expr_Outcome out = parse(src);
        ASSERT_EQ(out.diags.size(), 1u) << testing::PrintToString(out.diags);
        EXPECT_EQ(out.diags[0].message, "expression is nested too deeply");
        EXPECT_EQ(out.next, "newline");
    }
}

TEST_F(Expr_Test, TypeFormFields) {
    Expr_Outcome out = parse("[^]");
    const auto* multi = vesk_ast::as<vesk_ast::Multi_Pointer_Type>(out.expr);
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->open.column, 1);
    EXPECT_EQ(multi->pointer.column, 2);
    EXPECT_EQ(multi->close.column, 3);

    out = parse("[dynamic]");
    const auto* dynamic = vesk_ast::as<vesk_ast::Dynamic_Array_Type>(out.expr);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->dynamic_pos.column, 2);
    EXPECT_EQ(dynamic->close.column, 9);
    EXPECT_EQ(dynamic->tag, nullptr);

    out = parse("[?]");
    const auto* array = vesk_ast::as<vesk_ast::Array_Type>(out.expr);
    ASSERT_NE(array, nullptr);
    const auto* inferred = vesk_ast::as<vesk_ast::Unary_Expr>(array->len);
    ASSERT_NE(inferred, nullptr);
    EXPECT_EQ(inferred->op.kind, Token_Kind::Question);
    EXPECT_EQ(inferred->expr, nullptr);
    EXPECT_EQ(array->close.column, 3);

    out = parse(" map[]");
    const auto* map = vesk_ast::as<vesk_ast::Map_Type>(out.expr);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->tok_pos.column, 2);

    out = parse("matrix[2, 3]");
    const auto* matrix = vesk_ast::as<vesk_ast::Matrix_Type>(out.expr);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->tok_pos.column, 1);
    EXPECT_EQ(print_expr(matrix->row_count), "2");
    EXPECT_EQ(print_expr(matrix->column_count), "3");

    out = parse("^");
    const auto* pointer = vesk_ast::as<vesk_ast::Pointer_Type>(out.expr);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->pointer.column, 1);
    EXPECT_EQ(pointer->tag, nullptr);

    out = parse("distinct");
    const auto* distinct = vesk_ast::as<vesk_ast::Distinct_Type>(out.expr);
    ASSERT_NE(distinct, nullptr);
    EXPECT_EQ(distinct->tok, Token_Kind::Distinct);
}

TEST_F(Expr_Test, OperandErrors) {
    run_cases({
        // A blank polymorphic name is reported after its specialization.
        {"$_", "($ _)", {{1, 2, "invalid polymorphic type definition with a blank identifier"}}},
        {"$_/", "($ _ Bad)", {{1, 4, "expected a type"}, {1, 2, "invalid polymorphic type definition with a blank identifier"}}, "EOF"},
        {"$ 1", "($ _)", {{1, 3, "expected 'identifier', got 'integer'"}, {1, 3, "invalid polymorphic type definition with a blank identifier"}}},
        // A missing closer: the token in its place is consumed as the closer.
        {"(a b", "(paren a)", {{1, 4, "expected ')', got 'identifier'"}}},
        {"(a", "(paren a)", {{1, 3, "expected ')', got 'newline'"}}, "EOF"},
        {"[3 x", "(array 3 Bad)", {{1, 4, "expected ']', got 'identifier'"}, {1, 5, "expected a type"}}},
        {"[^ x", "([^] Bad)", {{1, 4, "expected ']', got 'identifier'"}, {1, 5, "expected a type"}}},
        {"map x", "(map Bad Bad)", {{1, 5, "expected '[', got 'identifier'"}, {1, 6, "expected a type"}, {1, 6, "expected ']', got 'newline'"}, {1, 6, "expected a type"}}, "EOF"},
        {"matrix[2 3]", "(matrix 2 Bad Bad)", {{1, 10, "expected ',', got 'integer'"}, {1, 11, "expected an operand"}, {1, 12, "expected ']', got 'newline'"}, {1, 12, "expected a type"}}, "EOF"},
        // No operand starts: reported further up, after recovery to the statement's end.
        {")", "Bad", {{1, 1, "expected an operand"}}},
        {"a + )", "(+ a Bad)", {{1, 5, "expected an operand"}}},
        {"= 1", "Bad", {{1, 1, "expected an operand"}}},
        {"?", "Bad", {{1, 1, "expected an operand"}}},
        {"a + return", "(+ a Bad)", {{1, 5, "expected an operand"}}, "return"},
    });
    // The Bad_Expr stands over the token where the recovery stopped (not
    // consumed), so the binary expression ends at the last token consumed.
    run_cases({{"a + ) b; c", "(+@1:1-1:8 a@1:1-1:2 Bad@1:8-1:9)", {{1, 5, "expected an operand"}}, ";"},
               {"a + ) return", "(+@1:1-1:6 a@1:1-1:2 Bad@1:7-1:13)", {{1, 5, "expected an operand"}}, "return"}},
              true);
}

TEST_F(Expr_Test, BraceOnLeftHandSideStartsNoOperand) {
    Parse_State p = recording_parser();
    start(p, make_file("{}"));
    EXPECT_EQ(parse_operand(p, true), nullptr);
    EXPECT_EQ(p.current_token.kind, Token_Kind::Open_Brace);
    EXPECT_EQ(print_expr(parse_operand(p, false)), "(lit nil)");
    EXPECT_EQ(p.current_token.kind, Token_Kind::Semicolon);

    for (const char* src : {")", "+", "=", ",", ";", ":", ".", "if", "return", "?"}) {
        SCOPED_TRACE(src);
        start(p, make_file(src));
        const vesk_tokenizer::Token before = p.current_token;
        EXPECT_EQ(parse_operand(p, false), nullptr);
        EXPECT_EQ(p.current_token.kind, before.kind);
        EXPECT_EQ(p.current_token.pos.offset, before.pos.offset);
    }
    EXPECT_TRUE(short_diags().empty());
}

// Parentheses and an array length raise `expression_depth` by one for their
// contents: visible through `in`, which is an operator only at a non-negative depth.
TEST_F(Expr_Test, BracketsRaiseTheDepthByOne) {
    const Expr_Setup header{.expression_depth = -1};
    const Expr_Setup deeper{.expression_depth = -2};
    run_cases({
        {"x in xs", "x", {}, "in", header},
        {"(x in xs)", "(paren (in x xs))", {}, "newline", header},
        {"((x in xs))", "(paren (paren (in x xs)))", {}, "newline", header},
        {"[x in xs]", "(array (in x xs) Bad)", {{1, 10, "expected a type"}}, "newline", header},
        {"(x in xs)", "(paren x)", {{1, 4, "expected ')', got 'in'"}}, "identifier", deeper},
        {"((x in xs))", "(paren (paren (in x xs)))", {}, "newline", deeper},
        // The rows and columns of a matrix type keep the outer depth.
        {"matrix[x in a, 2]", "(matrix x a 2)",
         {{1, 10, "expected ',', got 'in'"}, {1, 14, "expected ']', got ','"}},
         "]", header},
    });
}

// ---- Binary expressions -------------------------------------------------------------

TEST_F(Expr_Test, PrecedenceAndAssociativity) {
    run_cases({
        {"a - b - c", "(- (- a b) c)"},
        {"a + b * c", "(+ a (* b c))"},
        {"a * b + c", "(+ (* a b) c)"},
        {"a || b && c", "(|| a (&& b c))"},
        {"a && b || c", "(|| (&& a b) c)"},
        {"a + b || c + d", "(|| (+ a b) (+ c d))"},
        {"a < b < c", "(< (< a b) c)"},
        {"a == b && c != d", "(&& (== a b) (!= c d))"},
        {"a <= b || a >= b || a > b", "(|| (|| (<= a b) (>= a b)) (> a b))"},
        {"a + b - c | d ~ e", "(~ (| (- (+ a b) c) d) e)"},
        {"a * b / c % d %% e & f &~ g << h >> i", "(>> (<< (&~ (& (%% (% (/ (* a b) c) d) e) f) g) h) i)"},
        {"a | b & c", "(| a (& b c))"},
        {"a < b + c * d", "(< a (+ b (* c d)))"},
        {"a * b == c + d && e", "(&& (== (* a b) (+ c d)) e)"},
    });
}

TEST_F(Expr_Test, ConditionalForms) {
    run_cases({
        {"c ? x : y", "(? c x : y)"},
        {"a ? b : c ? d : e", "(? a b : (? c d : e))"},
        {"a ? b ? c : d : e", "(? a (? b c : d) : e)"},
        {"a + b ? c : d", "(? (+ a b) c : d)"},
        {"x if c else y", "(if x c else y)"},
        {"x when c else y", "(when x c else y)"},
        {"x if c else y if d else z", "(if x c else (if y d else z))"},
        {"a or_else b", "(or_else a b)"},
        {"a or_else b or_else c", "(or_else a (or_else b c))"},
        {"x or_else y + 1", "(or_else x (+ y 1))"},
        {"a || b ? c + 1 : d * 2", "(? (|| a b) (+ c 1) : (* d 2))"},
        {"x if a < b else y", "(if x (< a b) else y)"},
        {"a ? b : c or_else d", "(? a b : (or_else c d))"},
    });
}

TEST_F(Expr_Test, ConditionalFields) {
    Expr_Outcome out = parse("c ? x : y");
    const auto* q = vesk_ast::as<vesk_ast::Ternary_If_Expr>(out.expr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(print_expr(q->cond), "c");
    EXPECT_EQ(print_expr(q->x), "x");
    EXPECT_EQ(print_expr(q->y), "y");
    EXPECT_EQ(q->op1.kind, Token_Kind::Question);
    EXPECT_EQ(q->op1.pos.column, 3);
    EXPECT_EQ(q->op2.kind, Token_Kind::Colon);
    EXPECT_EQ(q->op2.pos.column, 7);

    out = parse("x if c else y");
    const auto* i = vesk_ast::as<vesk_ast::Ternary_If_Expr>(out.expr);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(print_expr(i->x), "x");
    EXPECT_EQ(print_expr(i->cond), "c");
    EXPECT_EQ(i->op1.kind, Token_Kind::If);
    EXPECT_EQ(i->op2.kind, Token_Kind::Else);

    out = parse("x when c else y");
    const auto* w = vesk_ast::as<vesk_ast::Ternary_When_Expr>(out.expr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(print_expr(w->cond), "c");
    EXPECT_EQ(w->op1.kind, Token_Kind::When);
    EXPECT_EQ(w->op2.text, "else");

    out = parse("a or_else b");
    const auto* o = vesk_ast::as<vesk_ast::Or_Else_Expr>(out.expr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->token.kind, Token_Kind::Or_Else);
    EXPECT_EQ(o->token.pos.column, 3);

    out = parse("a  <<  b");
    const auto* b = vesk_ast::as<vesk_ast::Binary_Expr>(out.expr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->op.kind, Token_Kind::Shl);
    EXPECT_EQ(b->op.text, "<<");
    EXPECT_EQ(b->op.pos.column, 4);
}

TEST_F(Expr_Test, BinaryPositions) {
    run_cases(
        {
            {"a - b - c", "(-@1:1-1:10 (-@1:1-1:6 a@1:1-1:2 b@1:5-1:6) c@1:9-1:10)"},
            {"a +\n  b", "(+@1:1-2:4 a@1:1-1:2 b@2:3-2:4)"},
            {"c ? x : yy", "(?@1:1-1:11 c@1:1-1:2 x@1:5-1:6 : yy@1:9-1:11)"},
            {"x if c else y", "(if@1:1-1:14 x@1:1-1:2 c@1:6-1:7 else y@1:13-1:14)"},
            {"x or_else (y)", "(or_else@1:1-1:14 x@1:1-1:2 (paren@1:11-1:14 y@1:12-1:13))"},
            // The end is just after the last token consumed, also of a parenthesis.
            {"(a) + (b)", "(+@1:1-1:10 (paren@1:1-1:4 a@1:2-1:3) (paren@1:7-1:10 b@1:8-1:9))"},
        },
        true);
}

TEST_F(Expr_Test, ConditionalErrors) {
    run_cases({
        // The token found where ":" or "else" belongs is consumed in its place.
        {"a ? b c d", "(? a b identifier d)", {{1, 7, "expected ':', got 'identifier'"}}},
        {"x if c y", "(if x c identifier Bad)", {{1, 8, "expected 'else', got 'identifier'"}, {1, 9, "expected an operand"}}},
        {"x when c", "(when x c newline Bad)", {{1, 9, "expected 'else', got 'newline'"}, {1, 9, "expected an operand"}}, "EOF"},
        {"a ?", "(? a Bad newline Bad)", {{1, 4, "expected an operand"}, {1, 4, "expected ':', got 'newline'"}, {1, 4, "expected an operand"}}, "EOF"},
    });
}

// A conditional suffix starts on the line on which the last token of its left
// operand starts; a later "if" or "when" is left to the caller.
TEST_F(Expr_Test, ConditionalSuffixOnALaterLineEndsTheExpression) {
    Expr_Outcome out = parse("x\nif c else y", {}, false, false);
    EXPECT_EQ(out.tree, "x");
    EXPECT_EQ(out.next, "if");
    EXPECT_TRUE(out.diags.empty());

    out = parse("a + b\nwhen c else y", {}, false, false);
    EXPECT_EQ(out.tree, "(+ a b)");
    EXPECT_EQ(out.next, "when");

    // The left operand's last token counts, not its first.
    out = parse("(a +\nb) if c else y", {}, false, false);
    EXPECT_EQ(out.tree, "(if (paren (+ a b)) c else y)");

    // "?" and "or_else" have no such rule.
    out = parse("a\n? b : c", {}, false, false);
    EXPECT_EQ(out.tree, "(? a b : c)");
    out = parse("a\nor_else b", {}, false, false);
    EXPECT_EQ(out.tree, "(or_else a b)");
}

TEST_F(Expr_Test, RangesAreOperatorsOnlyWhereAllowed) {
    const Expr_Setup ranges{.ranges_allowed = true};
    run_cases({
        {"0 ..< n", "0", {}, "..<"},
        {"0 .. n", "0", {}, ".."},
        {"0 ..= n", "0", {}, "..="},
        {"0 ..< n", "(..< 0 n)", {}, "newline", ranges},
        {"a .. b", "(.. a b)", {}, "newline", ranges},
        {"a ..= b", "(..= a b)", {}, "newline", ranges},
        {"a + 1 ..< b * 2", "(..< (+ a 1) (* b 2))", {}, "newline", ranges},
        {"a ..< b || c", "(..< a (|| b c))", {}, "newline", ranges},
        {"a ..< b ..< c", "(..< (..< a b) c)", {}, "newline", ranges},
        {"c ? 0 ..< 1 : 2 ..= 3", "(? c (..< 0 1) : (..= 2 3))", {}, "newline", ranges},
    });
}

TEST_F(Expr_Test, InAndNotInDependOnDepth) {
    const Expr_Setup header{.expression_depth = -1};
    const Expr_Setup header_with_in{.expression_depth = -1, .in_operator_allowed = true};
    run_cases({
        {"x in xs", "x", {}, "in", header},
        {"x not_in xs", "x", {}, "not_in", header},
        {"x in xs", "(in x xs)"},
        {"x not_in xs", "(not_in x xs)"},
        {"x in xs", "(in x xs)", {}, "newline", header_with_in},
        {"a + b in c", "(in (+ a b) c)"},
        {"a * b in c", "(in (* a b) c)"},
        {"a in b + c", "(+ (in a b) c)"},
        {"a in b * c", "(in a (* b c))"},
        {"a in b == c", "(== (in a b) c)"},
    });
}

TEST_F(Expr_Test, TokenPrecedenceTable) {
    Parse_State p = recording_parser();
    struct Row {
        Token_Kind kind;
        int64_t level;
    };
    const Row rows[] = {
        {Token_Kind::Question, 1}, {Token_Kind::If, 1},       {Token_Kind::When, 1},     {Token_Kind::Or_Else, 1},
        {Token_Kind::Cmp_Or, 3},   {Token_Kind::Cmp_And, 4},  {Token_Kind::Cmp_Eq, 5},   {Token_Kind::Not_Eq, 5},
        {Token_Kind::Lt, 5},       {Token_Kind::Gt, 5},       {Token_Kind::Lt_Eq, 5},    {Token_Kind::Gt_Eq, 5},
        {Token_Kind::Add, 6},      {Token_Kind::Sub, 6},      {Token_Kind::Or, 6},       {Token_Kind::Xor, 6},
        {Token_Kind::Mul, 7},      {Token_Kind::Quo, 7},      {Token_Kind::Mod, 7},      {Token_Kind::Mod_Mod, 7},
        {Token_Kind::And, 7},      {Token_Kind::And_Not, 7},  {Token_Kind::Shl, 7},      {Token_Kind::Shr, 7},
        {Token_Kind::Eq, 0},       {Token_Kind::Add_Eq, 0},   {Token_Kind::Not, 0},      {Token_Kind::Pointer, 0},
        {Token_Kind::Arrow_Right, 0}, {Token_Kind::Increment, 0}, {Token_Kind::Decrement, 0},
        {Token_Kind::Open_Paren, 0}, {Token_Kind::Close_Bracket, 0}, {Token_Kind::Colon, 0},
        {Token_Kind::Semicolon, 0}, {Token_Kind::Comma, 0},   {Token_Kind::Period, 0},   {Token_Kind::EOF_, 0},
        {Token_Kind::Else, 0},     {Token_Kind::Or_Return, 0}, {Token_Kind::Ident, 0},   {Token_Kind::Invalid, 0},
        {Token_Kind::COUNT, 0},    {Token_Kind::B_Custom_Keyword_Begin, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(vesk_tokenizer::to_string(r.kind));
        EXPECT_EQ(token_precedence(p, r.kind), r.level);
    }
    for (Token_Kind k : {Token_Kind::Ellipsis, Token_Kind::Range_Half, Token_Kind::Range_Full}) {
        p.ranges_allowed = false;
        EXPECT_EQ(token_precedence(p, k), 0);
        p.ranges_allowed = true;
        EXPECT_EQ(token_precedence(p, k), 2);
    }
    for (Token_Kind k : {Token_Kind::In, Token_Kind::Not_In}) {
        p.expression_depth = 0;
        p.in_operator_allowed = false;
        EXPECT_EQ(token_precedence(p, k), 6);
        p.expression_depth = -1;
        EXPECT_EQ(token_precedence(p, k), 0);
        p.in_operator_allowed = true;
        EXPECT_EQ(token_precedence(p, k), 6);
    }
}

// In type position an operand that does not start is no error for the
// operand and postfix procedures: they give nil and consume nothing, so
// `parse_type` can report the missing type. An expression is always wanted,
// so `parse_expr` reports it as in a value.
TEST_F(Expr_Test, NoOperandWhileTypesAllowed) {
    Parse_State p = recording_parser();
    start(p, make_file("a )"));
    advance_token(p);
    p.types_allowed = true;
    EXPECT_EQ(parse_unary_expr(p, false), nullptr);
    EXPECT_EQ(parse_atom_expr(p, nullptr, false), nullptr);
    EXPECT_EQ(p.current_token.kind, Token_Kind::Close_Paren);
    EXPECT_TRUE(short_diags().empty());
    vesk_ast::Expr* e = parse_expr(p, false);
    EXPECT_EQ(print_expr(e, true), "Bad@1:4-1:5");  // over the line-end semicolon where the recovery stopped
    EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{1, 3, "expected an operand"}}));
    EXPECT_TRUE(p.types_allowed);
}

// Inside a type, an operator's operand and every other expression (a length,
// an index, a call argument) must be there: a missing one is reported, and an
// error node stands where it is missing, consuming nothing, so the type goes
// on as it would without the report. In a value the report skips to the next
// statement, as it always did.
TEST_F(Expr_Test, MissingOperandInTypePosition) {
    run_cases({
        {"[+]int", "(array (+ Bad) int)", {{1, 3, "expected an operand"}}, "newline", TYPE_POSITION},
        {"[-]", "(array (- Bad) Bad)", {{1, 3, "expected an operand"}, {1, 4, "expected a type"}}, "newline", TYPE_POSITION},
        {"[1 +]int", "(array (+ 1 Bad) int)", {{1, 5, "expected an operand"}}, "newline", TYPE_POSITION},
        {"[++]int", "(array (++ Bad) int)", {{1, 2, "unary '++' operator is not supported"}, {1, 4, "expected an operand"}}, "newline", TYPE_POSITION},
        {"[auto_cast]int", "(array (auto_cast Bad) int)", {{1, 11, "expected an operand"}}, "newline", TYPE_POSITION},
        {"[a ? : b]int", "(array (? a Bad : b) int)", {{1, 6, "expected an operand"}}, "newline", TYPE_POSITION},
        {"[a or_else]int", "(array (or_else a Bad) int)", {{1, 11, "expected an operand"}}, "newline", TYPE_POSITION},
        {"Vec(!)", "(call Vec (! Bad))", {{1, 6, "expected an operand"}}, "newline", TYPE_POSITION},
        {"Vec(a = )", "(call Vec (= a Bad))", {{1, 9, "expected an operand"}}, "newline", TYPE_POSITION},
        {"[()]int", "(array (paren Bad) int)", {{1, 3, "expected an operand"}}, "newline", TYPE_POSITION},
        {"a[]", "(index a Bad)", {{1, 3, "expected an operand"}}, "newline", TYPE_POSITION},
        {"matrix[,2]f32", "(matrix Bad 2 f32)", {{1, 8, "expected an operand"}}, "newline", TYPE_POSITION},
        // The token that stopped the operand is left to the type's own expectations.
        {"[)]int", "(array Bad Bad)", {{1, 2, "expected an operand"}, {1, 2, "expected ']', got ')'"}, {1, 3, "expected a type"}}, "]", TYPE_POSITION},
    });
    run_cases({
        {"[+]int", "(array (+ Bad) Bad)", {{1, 3, "expected an operand"}, {1, 7, "expected ']', got 'newline'"}, {1, 7, "expected a type"}}, "EOF"},
        {"[a ? : b]int", "(array (? a Bad newline Bad) Bad)", {{1, 6, "expected an operand"}, {1, 13, "expected ':', got 'newline'"}, {1, 13, "expected an operand"}, {1, 13, "expected ']', got 'EOF'"}, {1, 13, "expected a type"}}, "EOF"},
        {"Vec(a = )", "(call Vec (= a Bad))", {{1, 9, "expected an operand"}, {1, 10, "expected ')' after argument list, got 'EOF'"}}, "EOF"},
        {"[)]int", "(array Bad Bad)", {{1, 2, "expected an operand"}, {1, 7, "expected ']', got 'newline'"}, {1, 7, "expected a type"}}, "EOF"},
    });
    // Operands that are there, and the forms without an expression, need nothing.
    run_cases({
        {"[-N]int", "(array (- N) int)", {}, "newline", TYPE_POSITION},
        {"[a ? b : c]int", "(array (? a b : c) int)", {}, "newline", TYPE_POSITION},
        {"[]int", "(array nil int)", {}, "newline", TYPE_POSITION},
        {"a[:]", "(slice a nil : nil)", {}, "newline", TYPE_POSITION},
        {"Vec()", "(call Vec)", {}, "newline", TYPE_POSITION},
    });
}

// ---- Unary expressions ----------------------------------------------------------------

TEST_F(Expr_Test, PrefixOperators) {
    run_cases({
        {"-x", "(- x)"},
        {"+x", "(+ x)"},
        {"!x", "(! x)"},
        {"&x", "(& x)"},
        {"~x", "(~ x)"},
        {"- x * y", "(* (- x) y)"},
        {"- - x", "(- (- x))"},
        {"!a && !b", "(&& (! a) (! b))"},
        {"a - -b", "(- a (- b))"},
        {"auto_cast x", "(auto_cast x)"},
        {"auto_cast x + y", "(+ (auto_cast x) y)"},
        {"-auto_cast x", "(- (auto_cast x))"},
        {".Red", "(implicit. Red)"},
        {".A | .B", "(| (implicit. A) (implicit. B))"},
        {"&(a)", "(& (paren a))"},
    });
    run_cases(
        {
            {"-x", "(-@1:1-1:3 x@1:2-1:3)"},
            {".Red", "(implicit.@1:1-1:5 Red@1:2-1:5)"},
            {"auto_cast  x", "(auto_cast@1:1-1:13 x@1:12-1:13)"},
            {"- - x", "(-@1:1-1:6 (-@1:3-1:6 x@1:5-1:6))"},
        },
        true);
}

TEST_F(Expr_Test, Conversions) {
    // The type itself is not parsed yet; an empty one is reported where it belongs.
    run_cases({
        {"cast() x", "(cast Bad x)", {{1, 6, "expected a type"}}},
        {"transmute() x", "(transmute Bad x)", {{1, 11, "expected a type"}}},
        {"cast() a + b", "(+ (cast Bad a) b)", {{1, 6, "expected a type"}}},
        {"cast() cast() x", "(cast Bad (cast Bad x))", {{1, 6, "expected a type"}, {1, 13, "expected a type"}}},
        {"cast x", "(cast Bad Bad)", {{1, 6, "expected '(', got 'identifier'"}, {1, 7, "expected a type"}, {1, 7, "expected ')', got 'newline'"}, {1, 7, "expected an operand"}}, "EOF"},
    });
    run_cases({{"cast() x", "(cast@1:1-1:9 Bad@1:6-1:7 x@1:8-1:9)", {{1, 6, "expected a type"}}}}, true);

    Expr_Outcome out = parse("cast ( ) x");
    const auto* cast = vesk_ast::as<vesk_ast::Type_Cast>(out.expr);
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->tok.kind, Token_Kind::Cast);
    EXPECT_EQ(cast->tok.text, "cast");
    EXPECT_EQ(cast->open.column, 6);
    EXPECT_EQ(cast->close.column, 8);
    EXPECT_EQ(print_expr(cast->expr), "x");

    out = parse("auto_cast x");
    const auto* auto_cast = vesk_ast::as<vesk_ast::Auto_Cast>(out.expr);
    ASSERT_NE(auto_cast, nullptr);
    EXPECT_EQ(auto_cast->op.kind, Token_Kind::Auto_Cast);
}

TEST_F(Expr_Test, UnsupportedPrefixIncrementAndDecrement) {
    run_cases({
        {"++x", "(++ x)", {{1, 1, "unary '++' operator is not supported"}}},
        {"--x", "(-- x)", {{1, 1, "unary '--' operator is not supported"}}},
        {"a + ++b", "(+ a (++ b))", {{1, 5, "unary '++' operator is not supported"}}},
    });
}

TEST_F(Expr_Test, ImplicitSelectorErrors) {
    run_cases({
        {". 5", "(implicit. _)", {{1, 3, "expected 'identifier', got 'integer'"}}},
        // The implicit selector takes no postfix form; the "." after it ends the expression.
        {".A.b", "(implicit. A)", {}, "."},
    });
}

// ---- Nesting bound ----------------------------------------------------------------------


TEST_F(Expr_Test, ReasonableNestingParses) {
    const std::string src = repeat("(", 190) + "x" + repeat(")", 190);
    Expr_Outcome out = parse(src);
    EXPECT_TRUE(out.diags.empty());
    EXPECT_EQ(out.tree, repeat("(paren ", 190) + "x" + repeat(")", 190));
}

// Hostile nesting ends in a syntax error at the level where it got too deep,
// not in a stack overflow; the enclosing constructs still close, so the whole
// text is consumed.
TEST_F(Expr_Test, HostileNestingIsReportedNotOverflowed) {
    constexpr int n = 100000;
    struct Deep {
        std::string src;
        size_t reports;
    };
    const Deep cases[] = {
        {repeat("(", n) + "x" + repeat(")", n), 1},
        {repeat("- ", n) + "x", 1},
        {repeat("!", n) + "x + y", 1},
        {repeat("a ? ", n) + "b" + repeat(" : c", n), 1},
        {repeat("a or_else ", n) + "b", 1},
        {repeat("x if c else ", n) + "y", 1},
        {repeat("(-", n) + "x" + repeat(")", n), 1},
        {repeat("a[", n) + "x" + repeat("]", n), 1},
        {repeat("f(", n) + "x" + repeat(")", n), 1},
        {repeat("{", n) + "x" + repeat("}", n), 1},
        {"T" + repeat("{a = ", n) + "x" + repeat("}", n), 1},
        {repeat("f(a, ", n) + "x" + repeat(")", n), 1},
        {repeat("a[:", n) + "x" + repeat("]", n), 1},
    };
    for (const Deep& c : cases) {
        SCOPED_TRACE(c.src.substr(0, 24));
        Expr_Outcome out = parse(c.src);
        EXPECT_EQ(out.diags.size(), c.reports) << testing::PrintToString(out.diags);
        for (const Short_Diag& d : out.diags) EXPECT_EQ(d.message, "expression is nested too deeply");
        EXPECT_EQ(out.next, "newline");
    }
}

// Unclosed hostile nesting: one report for the depth, then each enclosing
// level reports its own missing closer, so the count stays bounded by the depth limit.
TEST_F(Expr_Test, HostileUnclosedNestingStaysBounded) {
    Expr_Outcome out = parse(repeat("(", 100000));
    ASSERT_FALSE(out.diags.empty());
    EXPECT_EQ(out.diags[0].message, "expression is nested too deeply");
    EXPECT_LE(static_cast<int64_t>(out.diags.size()), MAX_RECURSION_DEPTH);
    EXPECT_EQ(out.next, "EOF");
}

}  // namespace
}  // namespace vesk_parser::test
