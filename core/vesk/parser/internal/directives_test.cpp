// Operand directives ("#name ...") and inline assembly: source text -> printed
// tree, exact diagnostics and the token left current; marks, flags and fields.

#include <string>

#include "core/vesk/ast/unwrap.h"
#include "core/vesk/parser/internal/expr_test_support.h"
#include "core/vesk/parser/internal/nesting.h"

namespace vesk_parser::test {
namespace {

using vesk_ast::Node_State_Flag;
using vesk_tokenizer::Token_Kind;

// The `tag` a directive left on a type or literal node, nil when none.
const vesk_ast::Expr* tag_of(const vesk_ast::Expr* e) {
    using vesk_ast::as;
    if (const auto* t = as<vesk_ast::Array_Type>(e)) return t->tag;
    if (const auto* t = as<vesk_ast::Dynamic_Array_Type>(e)) return t->tag;
    if (const auto* t = as<vesk_ast::Pointer_Type>(e)) return t->tag;
    if (const auto* t = as<vesk_ast::Comp_Lit>(e)) return t->tag;
    return nullptr;
}

// "#name" of a tag, "" for none.
std::string tag_text(const vesk_ast::Expr* tag) {
    const auto* d = vesk_ast::as<vesk_ast::Basic_Directive>(tag);
    return d != nullptr ? fmt::format("#{}", d->name) : std::string();
}

// ---- Directive nodes and calls ------------------------------------------------------------

TEST_F(Expr_Test, BareAndCalledDirectives) {
    run_cases({
        {"#file", "#file"},
        {"#line", "#line"},
        {"#procedure", "#procedure"},
        {"#caller_location", "#caller_location"},
        {"#load(path)", "(call #load path)"},
        {"#config(NAME, 1)", "(call #config NAME 1)"},
        {"#location()", "(call #location)"},
        {"#assert(x > 0)", "(call #assert (> x 0))"},
        {"#defined(T)", "(call #defined T)"},
        // A directive is an operand: postfix forms and operators apply around it.
        {"#line + 1", "(+ #line 1)"},
        {"#caller_location.line", "(. #caller_location line)"},
    });
    run_cases(
        {
            {"#file", "#file@1:1-1:6"},
            {"  #load(p)", "(call@1:3-1:11 #load@1:3-1:8 p@1:9-1:10)"},
        },
        true);

    Expr_Outcome out = parse("#procedure");
    const auto* d = vesk_ast::as<vesk_ast::Basic_Directive>(out.expr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->tok.kind, Token_Kind::Hash);
    EXPECT_EQ(d->tok.pos.column, 1);
    EXPECT_EQ(d->name, "procedure");
}

TEST_F(Expr_Test, DirectiveNameErrors) {
    run_cases({
        // Whatever follows the "#" is taken as the name, reported when it is no identifier.
        {"# 1", "(#1 Bad)", {{1, 3, "expected 'identifier', got 'integer'"}, {1, 4, "expected an operand"}}},
        // A call form without arguments: the call parser reports the missing "(".
        {"#load", "(call #load)",
         {{1, 6, "expected '(', got 'newline'"}, {1, 6, "expected ')' after argument list, got 'EOF'"}},
         "EOF"},
    });
}

TEST_F(Expr_Test, TagExpressionsForOtherNames) {
    run_cases({
        {"#foo x", "(#foo x)"},
        {"#foo x + y", "(#foo (+ x y))"},
        {"#foo #bar x", "(#foo (#bar x))"},
    });
    run_cases({{"#foo x", "(#foo@1:1-1:7 x@1:6-1:7)"}}, true);
    Expr_Outcome out = parse("#foo x");
    const auto* tag = vesk_ast::as<vesk_ast::Tag_Expr>(out.expr);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->op.kind, Token_Kind::Hash);
    EXPECT_EQ(tag->name, "foo");
}

// ---- Types after directives -----------------------------------------------------------------

TEST_F(Expr_Test, HelperAndRelativeTypes) {
    run_cases({
        {"#type int", "(#type int)"},
        {"#type []T", "(#type (array nil T))"},
        {"#relative(i16) ^T", "(relative (call #relative i16) (^ T))"},
        {"#relative(i32) []int", "(relative (call #relative i32) (array nil int))"},
    });
    run_cases({{"#type ^T", "(#type@1:1-1:9 (^@1:7-1:9 T@1:8-1:9))"},
               {"#relative(i16) ^T", "(relative@1:1-1:18 (call@1:1-1:15 #relative@1:1-1:10 i16@1:11-1:14) (^@1:16-1:18 T@1:17-1:18))"}},
              true);
    Expr_Outcome out = parse("#type int");
    const auto* helper = vesk_ast::as<vesk_ast::Helper_Type>(out.expr);
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->tok, Token_Kind::Hash);

    run_cases({{"#type", "(#type Bad)", {{1, 6, "expected a type"}}}});
}

TEST_F(Expr_Test, TypeMarkers) {
    struct Marked {
        const char* src;
        const char* tree;
        const char* tag;  // the tag on the (unparenthesised) result, "" for none
    };
    const Marked cases[] = {
        {"#soa[]T", "(array nil T)", "#soa"},
        {"#soa[4]T", "(array 4 T)", "#soa"},
        {"#soa[dynamic]T", "([dynamic] T)", "#soa"},
        {"#soa^T", "(^ T)", "#soa"},
        {"#simd[4]f32", "(array 4 f32)", "#simd"},
        {"#sparse[E]T", "(array E T)", "#sparse"},
    };
    for (const Marked& c : cases) {
        SCOPED_TRACE(c.src);
        Expr_Outcome out = parse(c.src, TYPE_POSITION);
        EXPECT_EQ(out.tree, c.tree);
        EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
        EXPECT_EQ(tag_text(tag_of(out.expr)), c.tag);
    }

    // Parentheses are looked through for the mark, and kept in the result.
    Expr_Outcome out = parse("#soa([]T)", TYPE_POSITION);
    EXPECT_EQ(out.tree, "(paren (array nil T))");
    EXPECT_TRUE(out.diags.empty());
    EXPECT_EQ(tag_text(tag_of(vesk_ast::unparen_expr(out.expr))), "#soa");

    // The directive node spans "#" and the name only.
    out = parse("#soa []T", TYPE_POSITION);
    const auto* tag = vesk_ast::as<vesk_ast::Basic_Directive>(tag_of(out.expr));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->node.expr_base.pos.column, 1);
    EXPECT_EQ(tag->node.expr_base.end.column, 5);
}

TEST_F(Expr_Test, TypeMarkersOnWrongTargets) {
    run_cases({
        {"#soa map[K]V", "(map K V)", {{1, 6, "expected an array or pointer type after #soa"}}, "newline", TYPE_POSITION},
        {"#soa [^]T", "([^] T)", {{1, 6, "expected an array or pointer type after #soa"}}, "newline", TYPE_POSITION},
        {"#simd [dynamic]f32", "([dynamic] f32)", {{1, 7, "expected an array type after #simd"}}, "newline", TYPE_POSITION},
        {"#simd ^f32", "(^ f32)", {{1, 7, "expected an array type after #simd"}}, "newline", TYPE_POSITION},
        {"#sparse^T", "(^ T)", {{1, 1, "expected an enumerated array type after #sparse"}}, "newline", TYPE_POSITION},
        {"  #sparse int", "int", {{1, 3, "expected an enumerated array type after #sparse"}}, "newline", TYPE_POSITION},
    });
    Expr_Outcome out = parse("#soa ^T", TYPE_POSITION);
    EXPECT_EQ(tag_text(tag_of(out.expr)), "#soa");
    out = parse("#simd ^T", TYPE_POSITION);
    EXPECT_EQ(tag_of(out.expr), nullptr);
}

TEST_F(Expr_Test, PartialMarksCompoundLiterals) {
    Expr_Outcome out = parse("#partial [E]T{.A = 1}");
    EXPECT_EQ(out.tree, "(lit (array E T) (= (implicit. A) 1))");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    EXPECT_EQ(tag_text(tag_of(out.expr)), "#partial");
    // The literal is marked, not its type.
    const auto* lit = vesk_ast::as<vesk_ast::Comp_Lit>(out.expr);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(tag_of(lit->type), nullptr);

    out = parse("#partial (T{})");
    EXPECT_EQ(out.tree, "(paren (lit T))");
    EXPECT_TRUE(out.diags.empty());
    EXPECT_EQ(tag_text(tag_of(vesk_ast::unparen_expr(out.expr))), "#partial");

    // Without braces the array type is marked and reported.
    out = parse("#partial [E]T", TYPE_POSITION);
    EXPECT_EQ(out.tree, "(array E T)");
    EXPECT_EQ(out.diags, (std::vector<Short_Diag>{
                             {1, 1, "#partial has been replaced with #sparse for non-contiguous enumerated array types"}}));
    EXPECT_EQ(tag_text(tag_of(out.expr)), "#partial");

    run_cases({{"#partial x", "x", {{1, 1, "expected a compound literal after #partial"}}}});
    out = parse("#partial x");
    ASSERT_NE(vesk_ast::as<vesk_ast::Ident>(out.expr), nullptr);
}

// ---- Inlining and procedure types ------------------------------------------------------------

TEST_F(Expr_Test, InliningDirectives) {
    Expr_Outcome out = parse("#force_inline f(x)");
    EXPECT_EQ(out.tree, "(call f x)");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    const auto* call = vesk_ast::as<vesk_ast::Call_Expr>(out.expr);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->inlining, vesk_ast::Proc_Inlining::Inline);

    out = parse("#force_no_inline proc() {}");
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    const auto* lit = vesk_ast::as<vesk_ast::Proc_Lit>(out.expr);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->inlining, vesk_ast::Proc_Inlining::No_Inline);

    run_cases({{"#force_inline x", "Bad", {{1, 2, "'force_inline' must be followed by a procedure literal or call"}}}});
}

TEST_F(Expr_Test, HelperTypeOfAProcedureType) {
    // In a type no body is parsed: the braces stay for the caller.
    run_cases({{"#type proc()", "(#type (proc (fields)))"},
               {"#type proc() {}", "(#type (proc (fields)))", {}, "{", TYPE_POSITION}});
}

// ---- Bounds-check flags --------------------------------------------------------------------

TEST_F(Expr_Test, BoundsCheckFlags) {
    Expr_Outcome out = parse("#no_bounds_check a[i]");
    EXPECT_EQ(out.tree, "(index a i)");
    EXPECT_TRUE(out.diags.empty());
    ASSERT_NE(vesk_ast::as<vesk_ast::Index_Expr>(out.expr), nullptr);
    EXPECT_TRUE(out.expr->expr_base.state_flags.has(Node_State_Flag::No_Bounds_Check));
    EXPECT_FALSE(out.expr->expr_base.state_flags.has(Node_State_Flag::Bounds_Check));

    out = parse("#bounds_check f(x)");
    EXPECT_EQ(out.tree, "(call f x)");
    EXPECT_TRUE(out.expr->expr_base.state_flags.has(Node_State_Flag::Bounds_Check));
    EXPECT_FALSE(out.expr->expr_base.state_flags.has(Node_State_Flag::No_Bounds_Check));

    // The inner directive marks first; the outer one reports the conflict at its name.
    out = parse("#bounds_check #no_bounds_check x");
    EXPECT_EQ(out.tree, "x");
    EXPECT_EQ(out.diags,
              (std::vector<Short_Diag>{{1, 2, "#bounds_check and #no_bounds_check cannot be applied together"}}));
    EXPECT_TRUE(out.expr->expr_base.state_flags.has(Node_State_Flag::Bounds_Check));
    EXPECT_TRUE(out.expr->expr_base.state_flags.has(Node_State_Flag::No_Bounds_Check));

    out = parse("#no_bounds_check #bounds_check x");
    EXPECT_EQ(out.diags,
              (std::vector<Short_Diag>{{1, 2, "#bounds_check and #no_bounds_check cannot be applied together"}}));

    // A repeated flag is no conflict.
    out = parse("#bounds_check #bounds_check x");
    EXPECT_TRUE(out.diags.empty());
}

// ---- Inline assembly -------------------------------------------------------------------------

TEST_F(Expr_Test, InlineAssembly) {
    run_cases({
        {R"(asm {"nop", ""})", R"((asm "nop" ""))"},
        {R"(asm() {"nop", ""})", R"((asm "nop" ""))"},
        {R"(asm(i32, f32,) -> i32 #side_effects #intel {"s", "c"})", R"((asm i32 f32 -> i32 #side_effects #intel "s" "c"))"},
        {R"(asm(i32) #att #align_stack {s, c,})", "(asm i32 #align_stack #att s c)"},
        {"asm {s, c}", "(asm s c)"},
        {"asm {\n\ts,\n\tc,\n}", "(asm s c)"},
        {"asm {\n\ts,\n\tc\n}", "(asm s c)"},
        {"asm(u8)\n{s, c}", "(asm u8 s c)"},
        // An unknown option is ignored silently.
        {"asm #volatile {s, c}", "(asm s c)"},
    });
    run_cases({{"asm(i32) {s, c}", "(asm@1:1-1:16 i32@1:5-1:8 s@1:11-1:12 c@1:14-1:15)"}}, true);

    Expr_Outcome out = parse(R"(asm(i32, f32,) -> i32 #side_effects #intel {"s", "c"})");
    const auto* a = vesk_ast::as<vesk_ast::Inline_Asm_Expr>(out.expr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tok.kind, Token_Kind::Asm);
    EXPECT_EQ(a->param_types.len, 2);
    EXPECT_TRUE(a->has_side_effects);
    EXPECT_FALSE(a->is_align_stack);
    EXPECT_EQ(a->dialect, vesk_ast::Inline_Asm_Dialect::Intel);
    EXPECT_EQ(a->open.column, 44);
    EXPECT_EQ(a->close.column, 53);
    EXPECT_EQ(vesk_ast::as<vesk_ast::Basic_Lit>(a->asm_string)->tok.text, "\"s\"");
    EXPECT_EQ(vesk_ast::as<vesk_ast::Basic_Lit>(a->constraints_string)->tok.text, "\"c\"");

    out = parse("asm {s, c}");
    a = vesk_ast::as<vesk_ast::Inline_Asm_Expr>(out.expr);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->param_types.empty());
    EXPECT_EQ(a->return_type, nullptr);
    EXPECT_EQ(a->dialect, vesk_ast::Inline_Asm_Dialect::Default);
}

TEST_F(Expr_Test, InlineAssemblyErrors) {
    run_cases({
        {"asm #att #intel {s, c}", "(asm #att s c)", {{1, 1, "conflicting asm dialects"}}},
        {"asm #intel #att {s, c}", "(asm #intel s c)", {{1, 1, "conflicting asm dialects"}}},
        {"asm #att #att {s, c}", "(asm #att s c)", {{1, 1, "duplicate directive on inline asm expression: '#att'"}}},
        {"asm #intel #intel {s, c}", "(asm #intel s c)",
         {{1, 1, "duplicate directive on inline asm expression: '#intel'"}}},
        {"  asm #side_effects #side_effects {s, c}", "(asm #side_effects s c)",
         {{1, 3, "duplicate directive on inline asm expression: '#side_effects'"}}},
        {"asm #align_stack #align_stack {s, c}", "(asm #align_stack s c)",
         {{1, 1, "duplicate directive on inline asm expression: '#align_stack'"}}},
        // A "#" without a name is reported and consumes nothing more.
        {"asm # {s, c}", "(asm s c)", {{1, 7, "expected an identifier after hash"}}},
        {"asm # #att {s, c}", "(asm #att s c)", {{1, 7, "expected an identifier after hash"}}},
        {"asm {s}", "(asm s Bad)",
         {{1, 7, "expected ',', got '}'"}, {1, 8, "expected an operand"}, {1, 8, "expected '}' after field list, got 'EOF'"}},
         "EOF"},
        // The expect steps consume whatever stands in place of the token they want.
        {"asm(i32 {s, c}", "(asm i32 Bad Bad)",
         {{1, 9, "expected ')', got '{'"},
          {1, 10, "expected '{', got 'identifier'"},
          {1, 11, "expected an operand"},
          {1, 15, "expected ',', got 'newline'"},
          {1, 15, "expected an operand"},
          {1, 15, "expected '}' after field list, got 'EOF'"}},
         "EOF"},
    });
}

// ---- Values after directives in a type -----------------------------------------------------

// What follows a directive (or fills inline assembly) is a value: a missing
// operand is reported in type position where value position reports it; in
// a type the construct goes on after it instead of skipping to the next line.
TEST_F(Expr_Test, MissingValuesAfterDirectivesInATypeAreReported) {
    const char* sources[] = {"#foo", "#foo )", "#bounds_check", "#partial", "asm {, c}", "asm {s, }"};
    for (const char* src : sources) {
        SCOPED_TRACE(src);
        const Expr_Outcome in_type = parse(src, TYPE_POSITION);
        const Expr_Outcome in_value = parse(src);
        ASSERT_FALSE(in_type.diags.empty());
        EXPECT_EQ(in_type.diags[0].message, "expected an operand");
        ASSERT_FALSE(in_value.diags.empty());
        EXPECT_EQ(in_value.diags[0], in_type.diags[0]);
    }
    run_cases({{"#foo", "(#foo Bad)", {{1, 5, "expected an operand"}}, "newline", TYPE_POSITION},
               {"asm {, c}", "(asm Bad c)", {{1, 6, "expected an operand"}}, "newline", TYPE_POSITION},
               {"asm {, c}", "(asm Bad Bad)",
                {{1, 6, "expected an operand"},
                 {1, 10, "expected ',', got 'newline'"},
                 {1, 10, "expected an operand"},
                 {1, 10, "expected '}' after field list, got 'EOF'"}},
                "EOF"}});
}

// ---- Nesting ---------------------------------------------------------------------------------

TEST_F(Expr_Test, HostileNestingOfDirectivesIsBounded) {
    constexpr int n = 100000;
    const std::string cases[] = {
        repeat("#type ", n) + "int",
        repeat("#bounds_check ", n) + "x",
        repeat("#foo ", n) + "x",
        repeat("#soa ", n) + "[]T",
        repeat("#relative(i16) ", n) + "^T",
        repeat("asm(", n) + "T",
    };
    for (const std::string& src : cases) {
        SCOPED_TRACE(src.substr(0, 24));
        Expr_Outcome out = parse(src);
        ASSERT_FALSE(out.diags.empty());
        EXPECT_EQ(out.diags[0].message, "expression is nested too deeply");
        // Each unclosed level reports its own missing parts (six for inline
        // assembly), so the count is bounded by the depth limit, not the input.
        EXPECT_LE(static_cast<int64_t>(out.diags.size()), 8 * MAX_RECURSION_DEPTH);
    }
}

}  // namespace
}  // namespace vesk_parser::test
