// Procedure signatures, tags, inlining requests, procedure literals and
// procedure groups: source text of one operand -> printed tree, exact
// diagnostics and the token left current.

#include <string>
#include <vector>

#include "core/vesk/ast/unwrap.h"
#include "core/vesk/parser/internal/expr_test_support.h"
#include "core/vesk/parser/internal/nesting.h"
#include "core/vesk/parser/internal/stmt_test_support.h"

namespace vesk_parser::test {
namespace {

using vesk_ast::Proc_Inlining;
using vesk_ast::Proc_Tag;
using vesk_tokenizer::Token_Kind;

class Proc_Test : public Expr_Test {};

// ---- Signatures ------------------------------------------------------------------------

TEST_F(Proc_Test, ProcSignatures) {
    run_cases({
        {"proc()", "(proc (fields))"},
        {"proc(a: int, b: f32) -> bool",
         "(proc (fields (field a : int) (field b : f32)) -> (fields (field : bool)))"},
        {"proc() -> (a: int, ok: bool)", "(proc (fields) -> (fields (field a : int) (field ok : bool)))"},
        {"proc() -> (int, bool)", "(proc (fields) -> (fields (field _ : int) (field _ : bool)))"},
        // No line break ends a line after "!".
        {"proc() -> !", "(proc (fields) -> !)", {}, "EOF"},
        {"proc() -> proc() -> int", "(proc (fields) -> (fields (field : (proc (fields) -> (fields (field : int))))))"},
        {"proc(..any)", "(proc (fields (field _ : (.. any))))"},
        // A convention is kept as written, quotes and all, whatever it names.
        {"proc \"c\" (x: int)", "(proc \"c\" (fields (field x : int)))"},
        {"proc `whatever` ()", "(proc `whatever` (fields))"},
        {"proc \"\" ()", "(proc (fields))", {{1, 6, "unknown calling convention '\"\"'"}}},
        // The first stray token before the parameter list's ")" is reported, the rest skipped.
        {"proc(int f32) -> bool", "(proc (fields (field _ : int)) -> (fields (field : bool)))",
         {{1, 10, "expected ')' after parameter list, got 'identifier'"}}},
        {"proc(int f32 u8 *) -> bool", "(proc (fields (field _ : int)) -> (fields (field : bool)))",
         {{1, 10, "expected ')' after parameter list, got 'identifier'"}}},
        {"proc(a: int, b: int)", "(proc (fields (field a : int) (field b : int)))"},
        {"proc(a: int;)", "(proc (fields (field a : int)))", {{1, 12, "expected a comma, got a semicolon"}}},
        {"proc a", "(proc (fields (field _ : Bad)))",
         {{1, 6, "expected '(', got 'identifier'"}, {1, 7, "expected a type"}, {1, 7, "expected ')', got 'EOF'"}}, "EOF"},
        {"proc() -> (a: int", "(proc (fields) -> (fields (field a : int)))",
         {{1, 18, "expected ')' after parameter list, got 'EOF'"}}, "EOF"},
        {"proc() ->", "(proc (fields) -> (fields (field : Bad)))", {{1, 10, "expected a type"}}, "EOF"},
    });
}

// A parameter list gone wrong is reported once, and the declaration around it stays whole.
TEST_F(Proc_Test, MalformedParameterListInADeclaration) {
    const Stmt_Setup file_scope{.in_procedure = false};
    run_stmt_cases({
        {"f :: proc(int string) {}", "(const [f] nil [(proc_lit (proc (fields (field _ : int))) {0})])",
         {{1, 15, "expected ')' after parameter list, got 'identifier'"}}, file_scope},
        {"f :: proc(int string) {}\ng :: 1", "(const [f] nil [(proc_lit (proc (fields (field _ : int))) {0})]) | (const [g] nil [1])",
         {{1, 15, "expected ')' after parameter list, got 'identifier'"}}, file_scope},
        {"f :: proc(a: int, b: int) {}",
         "(const [f] nil [(proc_lit (proc (fields (field a : int) (field b : int))) {0})])", {}, file_scope},
    });
}

TEST_F(Proc_Test, ProcSignaturePositions) {
    run_cases(
        {
            // The parameter list starts and ends at the ")" of an empty list.
            {"proc()", "(proc@1:1-1:7 (fields@1:6-1:6))"},
            // A single result is a one-field list spanning its type.
            {"proc(a: int) -> bool",
             "(proc@1:1-1:21 (fields@1:6-1:12 (field@1:6-1:12 a@1:6-1:7 : int@1:9-1:12)) -> "
             "(fields@1:17-1:21 (field@1:17-1:21 : bool@1:17-1:21)))"},
            {"proc() -> !", "(proc@1:1-1:12 (fields@1:6-1:6) -> !)", {}, "EOF"},
            {"proc() -> (int)", "(proc@1:1-1:16 (fields@1:6-1:6) -> (fields@1:12-1:15 (field@1:12-1:15 _@1:12-1:13 : int@1:12-1:15)))"},
        },
        true);

    const Expr_Outcome out = parse("proc() -> int");
    const auto* type = vesk_ast::as<vesk_ast::Proc_Type>(out.expr);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->tok.kind, Token_Kind::Proc);
    EXPECT_EQ(type->tok.text, "proc");
    EXPECT_EQ(type->arrow, vesk_tokenizer::Pos{});
    EXPECT_EQ(type->calling_convention.tag, vesk_ast::Proc_Calling_Convention_Tag::None);
    const vesk_ast::Field* result = type->results->list[0];
    EXPECT_TRUE(result->names.empty());
    EXPECT_EQ(result->docs, nullptr);
    EXPECT_EQ(result->flags, vesk_ast::Field_Flags{});
}

TEST_F(Proc_Test, ProcGeneric) {
    struct Generic_Case {
        const char* src;
        bool generic;
    };
    const Generic_Case cases[] = {
        {"proc($T: typeid)", true},
        {"proc(x: $T)", true},
        {"proc(int, $T)", true},
        {"proc(a: int, $T: typeid, x: T)", true},
        {"proc(a: int, x: T)", false},
        {"proc(int, f32)", false},
        // Only the parameter's own type or name counts.
        {"proc(x: []$T)", false},
        {"proc(x := $T)", false},
        {"proc() -> $T", false},
    };
    for (const Generic_Case& c : cases) {
        SCOPED_TRACE(c.src);
        const Expr_Outcome out = parse(c.src);
        const auto* type = vesk_ast::as<vesk_ast::Proc_Type>(out.expr);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->generic, c.generic);
        EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    }
}

TEST_F(Proc_Test, ProcConventionInsideForeignBlock) {
    struct Conv_Case {
        const char* src;
        bool foreign_default;
        std::vector<Short_Diag> diags;
    };
    const Conv_Case cases[] = {
        {"proc()", true, {}},
        {"proc \"\" ()", true, {{1, 6, "unknown calling convention '\"\"'"}}},
        {"proc \"c\" ()", false, {}},
    };
    for (const Conv_Case& c : cases) {
        SCOPED_TRACE(c.src);
        recorded().clear();
        Parse_State p = recording_parser();
        start(p, make_file(c.src));
        p.inside_foreign_block = true;
        const auto* type = vesk_ast::as<vesk_ast::Proc_Type>(parse_expr(p, false));
        ASSERT_NE(type, nullptr);
        if (c.foreign_default) {
            EXPECT_EQ(type->calling_convention.tag, vesk_ast::Proc_Calling_Convention_Tag::Extra);
            EXPECT_EQ(type->calling_convention.extra, vesk_ast::Proc_Calling_Convention_Extra::Foreign_Block_Default);
        } else {
            EXPECT_EQ(type->calling_convention.tag, vesk_ast::Proc_Calling_Convention_Tag::String);
            EXPECT_EQ(type->calling_convention.string, "\"c\"");
        }
        EXPECT_EQ(short_diags(), c.diags);
    }
}

TEST_F(Proc_Test, StringToCallingConvention) {
    EXPECT_EQ(string_to_calling_convention("\"c\"").tag, vesk_ast::Proc_Calling_Convention_Tag::String);
    EXPECT_EQ(string_to_calling_convention("\"c\"").string, "\"c\"");
    EXPECT_EQ(string_to_calling_convention("`odd name`").string, "`odd name`");
    EXPECT_EQ(string_to_calling_convention("\"\"").tag, vesk_ast::Proc_Calling_Convention_Tag::None);
    EXPECT_EQ(string_to_calling_convention("``").tag, vesk_ast::Proc_Calling_Convention_Tag::None);
    EXPECT_EQ(string_to_calling_convention("c").tag, vesk_ast::Proc_Calling_Convention_Tag::None);
}

// In a type position (depth -1) the parameters are parsed at depth 0, where a
// "{" after a type starts a compound literal; the depth outside is kept.
TEST_F(Proc_Test, ProcParametersOneLevelDeeper) {
    run_cases({
        {"proc(x := T{})", "(proc (fields (field x : nil = (lit T))))", {}, "newline", TYPE_POSITION},
        {"proc(x := T{}) -> (y := T{})",
         "(proc (fields (field x : nil = (lit T))) -> (fields (field y : nil = (lit T))))", {}, "newline",
         {.expression_depth = 2}},
    });
}

// ---- Tags ----------------------------------------------------------------------------------

TEST_F(Proc_Test, ProcTags) {
    run_cases({
        {"proc() #optional_ok #optional_allocator_error", "(proc (fields) #optional_ok #optional_allocator_error)"},
        {"proc() #bounds_check", "(proc (fields) #bounds_check)"},
        // Unknown names are consumed and ignored.
        {"proc() #foo #optional_ok #bar", "(proc (fields) #optional_ok)"},
        {"proc() #1", "(proc (fields))", {{1, 9, "expected 'identifier', got 'integer'"}}},
    });
}

// Both bounds-check tags: one message through the hook, counted nowhere.
TEST_F(Proc_Test, ProcTagsBoundsCheckConflictIsNotCounted) {
    for (const bool hook : {true, false}) {
        SCOPED_TRACE(hook);
        recorded().clear();
        Parse_State p = recording_parser();
        if (!hook) p.error_hook = nullptr;
        vesk_ast::File* file = make_file("proc() #bounds_check #no_bounds_check x");
        start(p, file);
        const auto* type = vesk_ast::as<vesk_ast::Proc_Type>(parse_expr(p, false));
        ASSERT_NE(type, nullptr);
        EXPECT_TRUE(type->tags.has(Proc_Tag::Bounds_Check));
        EXPECT_TRUE(type->tags.has(Proc_Tag::No_Bounds_Check));
        const std::vector<Short_Diag> expected = {{1, 39, "#bounds_check and #no_bounds_check applied to the same procedure type"}};
        EXPECT_EQ(short_diags(), hook ? expected : std::vector<Short_Diag>{});
        EXPECT_EQ(file->syntax_error_count, 0);
        EXPECT_EQ(p.parse_error_count, 0);
    }
}

// ---- Procedure literals ----------------------------------------------------------------------

TEST_F(Proc_Test, ProcLiterals) {
    run_cases({
        {"proc() {}", "(proc_lit (proc (fields)) {0})"},
        {"proc(x: int) -> int {}", "(proc_lit (proc (fields (field x : int)) -> (fields (field : int))) {0})"},
        {"proc() ---", "(proc_lit (proc (fields)) ---)"},
        {"proc() #optional_ok {}", "(proc_lit (proc (fields) #optional_ok) {0})"},
        // Where clauses are parsed at depth -1: "x {" is not a compound literal.
        {"proc() where x {}", "(proc_lit (proc (fields)) {0} where x)"},
        {"proc($T: typeid) where T == int, size_of(T) > 1 #optional_ok {}",
         "(proc_lit (proc (fields (field ($ T) : typeid)) generic #optional_ok) {0} where (== T int) (> (call size_of T) 1))"},
        {"proc() where T ---", "(proc_lit (proc (fields)) --- where T)",
         {{1, 8, "'where' clauses are not allowed on procedure literals without a defined body (replaced with ---"}}},
        // Nothing body-like after the signature: a procedure type, the next token left alone.
        {"proc() x", "(proc (fields))", {}, "identifier"},
        {"proc() where T x", "(proc (fields))", {{1, 8, "'where' clauses are not allowed on procedure types"}},
         "identifier"},
        // A missing "}" is the body's to report.
        {"proc() {", "(proc_lit (proc (fields)) {0})", {{1, 9, "expected '}', got 'EOF'"}}, "EOF"},
    });
}

TEST_F(Proc_Test, ProcLiteralFieldsAndPositions) {
    run_cases({{"proc() {}", "(proc_lit@1:1-1:10 (proc@1:1-1:7 (fields@1:6-1:6)) {0})"},
               {"proc() ---", "(proc_lit@1:1-1:11 (proc@1:1-1:7 (fields@1:6-1:6)) ---)"},
               {"proc()\n{\n}", "(proc_lit@1:1-3:2 (proc@1:1-1:7 (fields@1:6-1:6)) {0})"}},
              true);

    Expr_Outcome out = parse("proc() #optional_ok {}");
    const auto* lit = vesk_ast::as<vesk_ast::Proc_Lit>(out.expr);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->tags, lit->type->tags);
    EXPECT_TRUE(lit->tags.has(Proc_Tag::Optional_Ok));
    EXPECT_EQ(lit->where_token.kind, Token_Kind::Invalid);
    EXPECT_TRUE(lit->where_clauses.empty());
    EXPECT_EQ(lit->inlining, Proc_Inlining::None);
    const auto* body = vesk_ast::as<vesk_ast::Block_Stmt>(lit->body);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->open.column, 21);
    EXPECT_EQ(body->close.column, 22);
    EXPECT_FALSE(body->uses_do);
    // The literal's own body has been left: the enclosing procedure is what it was.
    EXPECT_EQ(out.state.enclosing_procedure, nullptr);

    out = parse("proc() where T, U {}");
    lit = vesk_ast::as<vesk_ast::Proc_Lit>(out.expr);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->where_token.kind, Token_Kind::Where);
    EXPECT_EQ(lit->where_token.pos.column, 8);
    EXPECT_EQ(lit->where_clauses.len, 2);
}

TEST_F(Proc_Test, ProcBodies) {
    struct Body_Case {
        const char* src;
        const char* body;
        std::vector<Short_Diag> diags = {};
        const char* next = "newline";
    };
    // A "do" body's statement takes its own end of line.
    const Body_Case cases[] = {
        {"proc(x: int) -> int { return x }", "{(return x)}"},
        {"proc() {\n\ta := 1\n\tg(a)\n}", "{(var [a] nil [1]) (expr (call g a))}"},
        // The body is inside a procedure: a block statement is allowed there.
        {"proc() { {} }", "{{}}"},
        // After a nested literal the outer procedure is the enclosing one again.
        {"proc() { f := proc() {}; {} }", "{(var [f] nil [(proc_lit (proc (fields)) {0})]) {}}"},
        // A body inside an argument list is at statement level again.
        {"proc() { g(proc() { return 1 }) }", "{(expr (call g (proc_lit (proc (fields)) {1})))}"},
        {"proc() do return", "(do (return))", {}, "EOF"},
        {"proc(x: int) -> int do return x * 2", "(do (return (* x 2)))", {}, "EOF"},
        // A "do" body must start on the line of "proc"; it is kept all the same.
        {"proc(\n) do g()", "(do (expr (call g)))", {{2, 6, "the body of a 'do' must be on the same line as the signature"}}, "EOF"},
        {"proc() do {}", "{}", {{1, 11, "expected a normal statement rather than a block statement"}}},
    };
    for (const Body_Case& c : cases) {
        SCOPED_TRACE(c.src);
        const Expr_Outcome out = parse(c.src);
        const auto* lit = vesk_ast::as<vesk_ast::Proc_Lit>(out.expr);
        ASSERT_NE(lit, nullptr) << out.tree;
        EXPECT_EQ(print_stmt(lit->body), c.body);
        EXPECT_EQ(out.diags, c.diags);
        EXPECT_EQ(out.state.enclosing_procedure, nullptr);
        EXPECT_EQ(out.next, c.next);
    }

    // Around the literal the enclosing procedure stays what it was.
    recorded().clear();
    Parse_State p = recording_parser();
    start(p, make_file("proc() { {} }"));
    auto* outer = vesk_ast::new_from_positions<vesk_ast::Proc_Type>({}, {});
    p.enclosing_procedure = outer;
    ASSERT_NE(vesk_ast::as<vesk_ast::Proc_Lit>(parse_expr(p, false)), nullptr);
    EXPECT_EQ(p.enclosing_procedure, outer);
    EXPECT_TRUE(recorded().empty());
}

// In a type position a signature is a type: a following "{" is the caller's.
TEST_F(Proc_Test, ProcTypeInTypePosition) {
    run_cases({
        {"proc(x: int) {", "(proc (fields (field x : int)))", {}, "{", TYPE_POSITION},
        {"proc() ---", "(proc (fields))", {}, "---", TYPE_POSITION},
        {"proc() #optional_ok do", "(proc (fields) #optional_ok)", {}, "do", TYPE_POSITION},
        {"proc() where T {", "(proc (fields))", {{1, 8, "'where' clauses are not allowed on procedure types"}}, "{",
         TYPE_POSITION},
        // Types allowed, but an expression depth of 0: a literal again.
        {"proc() {}", "(proc_lit (proc (fields)) {0})", {}, "newline", {.types_allowed = true}},
    });
}

// Default values, where clauses and group members are values even where the
// signature stands as a type: a missing one is reported, not taken for an
// omitted type, and the signature goes on after it.
TEST_F(Proc_Test, ValuesInATypePositionAreReported) {
    run_cases({
        {"proc(x := )", "(proc (fields (field x : nil = Bad)))", {{1, 11, "expected an operand"}}, "newline",
         TYPE_POSITION},
        {"proc(x: int = )", "(proc (fields (field x : int = Bad)))", {{1, 15, "expected an operand"}}, "newline",
         TYPE_POSITION},
        {"proc{a, ,b}", "(group a Bad b)", {{1, 9, "expected an operand"}}, "newline", TYPE_POSITION},
        {"proc() where , T {", "(proc (fields))",
         {{1, 14, "expected an operand"}, {1, 8, "'where' clauses are not allowed on procedure types"}}, "{",
         TYPE_POSITION},
        // Still values that are types parse as before.
        {"proc($T: typeid = []int, f := proc() {})",
         "(proc (fields (field ($ T) : typeid = (array nil int)) (field f : nil = (proc_lit (proc (fields)) {0}))) generic)",
         {}, "newline", TYPE_POSITION},
    });
}

TEST_F(Proc_Test, ProcLiteralAcrossLines) {
    // With relaxed semicolons, a line break before "{" or "where" does not end the signature.
    run_cases({
        {"proc()\n{}", "(proc_lit (proc (fields)) {0})"},
        {"proc()\nwhere T\n{}", "(proc_lit (proc (fields)) {0} where T)"},
        // Only on the very next line.
        {"proc()\n\n{}", "(proc (fields))"},
    });

    // Without, the line break ends the signature.
    recorded().clear();
    Parse_State p = recording_parser(Parse_Options{});
    start(p, make_file("proc()\n{}"));
    EXPECT_EQ(print_expr(parse_expr(p, false)), "(proc (fields))");
    EXPECT_TRUE(vesk_tokenizer::is_newline(p.current_token));
    EXPECT_TRUE(recorded().empty());
}

// ---- Procedure groups --------------------------------------------------------------------

TEST_F(Proc_Test, ProcGroups) {
    run_cases({
        {"proc{a, b}", "(group a b)"},
        {"proc{a, b,}", "(group a b)"},
        {"proc{a, pkg.b, proc(x: int) {}}", "(group a (. pkg b) (proc_lit (proc (fields (field x : int))) {0}))"},
        {"proc{\n\ta,\n\tb,\n}", "(group a b)"},
        {"proc{}", "(group)", {{1, 1, "expected at least 1 argument in procedure group"}}},
        // A missing "," ends the members; the token in place of the "}" is taken as it.
        {"proc{a b}", "(group a)", {{1, 8, "expected '}', got 'identifier'"}}, "}"},
        {"proc{a", "(group a)", {{1, 7, "expected '}', got 'newline'"}}, "EOF"},
    });
    run_cases({{"proc{a, b}", "(group@1:1-1:11 a@1:6-1:7 b@1:9-1:10)"}}, true);

    const Expr_Outcome out = parse(" proc{a}");
    const auto* group = vesk_ast::as<vesk_ast::Proc_Group>(out.expr);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->tok.kind, Token_Kind::Proc);
    EXPECT_EQ(group->tok.pos.column, 2);
    EXPECT_EQ(group->open.column, 6);
    EXPECT_EQ(group->close.column, 8);
}

// ---- Inlining requests ---------------------------------------------------------------------

TEST_F(Proc_Test, InliningRequests) {
    struct Inline_Case {
        const char* src;
        const char* tree;
        Proc_Inlining inlining;
        std::vector<Short_Diag> diags = {};
    };
    const Inline_Case cases[] = {
        {"inline f()", "(call f)", Proc_Inlining::Inline},
        {"no_inline f(x)", "(call f x)", Proc_Inlining::No_Inline},
        // The request reaches the call through parentheses and or_return; the wrapper is returned.
        {"inline (f())", "(paren (call f))", Proc_Inlining::Inline},
        {"inline f() or_return", "(or_return (call f))", Proc_Inlining::Inline},
        {"inline proc() {}", "(proc_lit (proc (fields)) {0} inline)", Proc_Inlining::Inline},
        {"no_inline proc() ---", "(proc_lit (proc (fields)) --- no_inline)", Proc_Inlining::No_Inline},
        {"inline inline f()", "(call f)", Proc_Inlining::Inline},
        // Conflicting requests: reported at the operand, and the outer one wins.
        {"no_inline inline f()", "(call f)", Proc_Inlining::No_Inline,
         {{1, 18, "both 'inline' and 'no_inline' cannot be applied to a procedure call"}}},
        {"inline no_inline proc() {}", "(proc_lit (proc (fields)) {0} inline)", Proc_Inlining::Inline,
         {{1, 18, "both 'inline' and 'no_inline' cannot be applied to a procedure literal"}}},
    };
    for (const Inline_Case& c : cases) {
        SCOPED_TRACE(c.src);
        const Expr_Outcome out = parse(c.src);
        EXPECT_EQ(out.tree, c.tree);
        EXPECT_EQ(out.diags, c.diags);
        vesk_ast::Expr* inner = vesk_ast::strip_or_return_expr(out.expr);
        if (const auto* call = vesk_ast::as<vesk_ast::Call_Expr>(inner)) {
            EXPECT_EQ(call->inlining, c.inlining);
        } else {
            const auto* lit = vesk_ast::as<vesk_ast::Proc_Lit>(inner);
            ASSERT_NE(lit, nullptr);
            EXPECT_EQ(lit->inlining, c.inlining);
        }
    }
}

TEST_F(Proc_Test, InliningRequestWithoutProcedure) {
    run_cases(
        {
            {"inline x", "Bad@1:1-1:9", {{1, 1, "'inline' must be followed by a procedure literal or call"}}},
            // Only the unary operand is taken.
            {"no_inline 1 + 2", "(+@1:1-1:16 Bad@1:1-1:12 2@1:15-1:16)",
             {{1, 1, "'no_inline' must be followed by a procedure literal or call"}}},
            {"inline proc()", "Bad@1:1-1:14", {{1, 1, "'inline' must be followed by a procedure literal or call"}}},
            // In a type position no operand may follow at all: the error covers the keyword.
            {"inline )", "Bad@1:1-1:7", {{1, 1, "'inline' must be followed by a procedure literal or call"}}, ")",
             TYPE_POSITION},
        },
        true);
}

// ---- Hostile nesting ---------------------------------------------------------------------------

TEST_F(Proc_Test, HostileProcNestingIsReportedNotOverflowed) {
    constexpr int n = 100000;
    const std::string cases[] = {
        repeat("proc(x: ", n) + "int" + repeat(")", n),
        repeat("proc(", n) + repeat(")", n),
        repeat("proc() -> ", n) + "int",
        repeat("proc{", n) + "a" + repeat("}", n),
        repeat("proc(x := ", n) + "1" + repeat(")", n),
        repeat("proc() {}(", n) + repeat(")", n),
    };
    for (const std::string& src : cases) {
        SCOPED_TRACE(src.substr(0, 24));
        const Expr_Outcome out = parse(src);
        EXPECT_EQ(out.diags.size(), 1u) << testing::PrintToString(out.diags);
        for (const Short_Diag& d : out.diags) EXPECT_EQ(d.message, "expression is nested too deeply");
        EXPECT_EQ(out.next, "newline");
    }

    // Each request around the cut-off operand reports it: bounded by the nesting bound.
    const Expr_Outcome inlined = parse(repeat("inline ", n) + "f()");
    ASSERT_FALSE(inlined.diags.empty());
    EXPECT_EQ(inlined.diags[0].message, "expression is nested too deeply");
    EXPECT_LE(static_cast<int64_t>(inlined.diags.size()), MAX_RECURSION_DEPTH + 1);

    const Expr_Outcome unclosed = parse(repeat("proc(", n));
    ASSERT_FALSE(unclosed.diags.empty());
    EXPECT_EQ(unclosed.diags[0].message, "expression is nested too deeply");
    EXPECT_LE(static_cast<int64_t>(unclosed.diags.size()), 4 * MAX_RECURSION_DEPTH);
    EXPECT_EQ(unclosed.next, "EOF");
}

}  // namespace
}  // namespace vesk_parser::test
