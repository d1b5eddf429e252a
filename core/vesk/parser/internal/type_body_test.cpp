// Types and bodies: `parse_type_or_ident`, `parse_type`, `parse_body` and
// `convert_stmt_to_body`.

#include <string>
#include <vector>

#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/state_guards.h"
#include "core/vesk/parser/internal/stmt_test_support.h"

namespace vesk_parser::test {
namespace {

using vesk_tokenizer::Token_Kind;

class Type_Test : public Stmt_Test {
public:
    struct Outcome {
        vesk_ast::Expr* type = nullptr;
        std::string tree;
        std::vector<Short_Diag> diags;
        std::string next;
        Parse_State state{};
    };

    /// `parse_type` (or `parse_type_or_ident`) on `src` at `depth`.
    static Outcome parse_one(std::string_view src, bool or_ident = false, int64_t depth = 0, bool positions = false) {
        vesk_ast::File* file = nullptr;
        Parse_State p = start_on(src, Stmt_Setup{true, depth}, file);
        Outcome out;
        out.type = or_ident ? parse_type_or_ident(p) : parse_type(p);
        out.tree = print_expr(out.type, positions);
        out.diags = short_diags();
        out.next = std::string(vesk_tokenizer::token_to_string(p.current_token));
        EXPECT_EQ(p.expression_depth, depth);
        EXPECT_FALSE(p.types_allowed);
        EXPECT_FALSE(p.inside_type);
        EXPECT_EQ(p.recursion_depth, 0);
        EXPECT_EQ(file->syntax_error_count, static_cast<int64_t>(out.diags.size()));
        out.state = p;
        return out;
    }
};

TEST_F(Type_Test, TypesParse) {
    struct Case {
        const char* src;
        const char* tree;
        const char* next;
    };
    const Case cases[] = {
        {"int", "int", "newline"},
        {"^int", "(^ int)", "newline"},
        {"[]int", "(array nil int)", "newline"},
        {"[4]u8", "(array 4 u8)", "newline"},
        {"[dynamic]^T", "([dynamic] (^ T))", "newline"},
        {"map[string][]int", "(map string (array nil int))", "newline"},
        {"pkg.Type", "(. pkg Type)", "newline"},
        {"(int)", "(paren int)", "newline"},
        {"distinct ^int", "(distinct (^ int))", "newline"},
        {"$T", "($ T)", "newline"},
        // In type position a brace never starts a compound literal: it is left to the caller.
        {"Point{1, 2}", "Point", "{"},
        {"pkg.Point{}", "(. pkg Point)", "{"},
        {"[]int{1}", "(array nil int)", "{"},
        // The type ends before an "=" or ":" of a declaration.
        {"int = 3", "int", "="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        for (const bool or_ident : {false, true}) {
            const Outcome out = parse_one(c.src, or_ident);
            EXPECT_EQ(out.tree, c.tree);
            EXPECT_EQ(out.diags, std::vector<Short_Diag>{});
            EXPECT_EQ(out.next, c.next);
        }
    }
}

// Where no type starts: `parse_type_or_ident` gives nil silently, `parse_type`
// reports and stands a Bad_Expr over the token; neither consumes it.
TEST_F(Type_Test, MissingType) {
    struct Case {
        const char* src;
        const char* next;
        int64_t column;
        const char* bad;
    };
    const Case cases[] = {
        {")", ")", 1, "Bad@1:1-1:2"},
        {"  = 1", "=", 3, "Bad@1:3-1:4"},
        {":", ":", 1, "Bad@1:1-1:2"},
        {"}", "}", 1, "Bad@1:1-1:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        Outcome out = parse_one(c.src, true);
        EXPECT_EQ(out.type, nullptr);
        EXPECT_EQ(out.diags, std::vector<Short_Diag>{});
        EXPECT_EQ(out.next, c.next);

        out = parse_one(c.src, false, 0, true);
        EXPECT_EQ(out.tree, c.bad);
        EXPECT_EQ(out.diags, (std::vector<Short_Diag>{{1, c.column, "expected a type"}}));
        EXPECT_EQ(out.next, c.next);
    }
}

TEST_F(Type_Test, TypePositions) {
    EXPECT_EQ(parse_one("^ int", false, 0, true).tree, "(^@1:1-1:6 int@1:3-1:6)");
    EXPECT_EQ(parse_one("[]T", false, 0, true).tree, "(array@1:1-1:4 nil T@1:3-1:4)");
}

// The depth, `types_allowed` and `inside_type` of the caller come back, also inside brackets.
TEST_F(Type_Test, StateComesBack) {
    for (const int64_t depth : {int64_t{-1}, int64_t{0}, int64_t{2}}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(parse_one("[]^map[K]V", false, depth).tree, "(array nil (^ (map K V)))");
        EXPECT_EQ(parse_one(")", false, depth).diags.size(), 1u);
    }
    vesk_ast::File* file = nullptr;
    Parse_State p = start_on("int", Stmt_Setup{}, file);
    p.types_allowed = true;
    parse_type(p);
    EXPECT_TRUE(p.types_allowed);
    EXPECT_FALSE(p.inside_type);
}

// A missing operand inside a type is reported once, and an error node stands
// where it is missing: the type goes on, and the declaration after it stays whole.
TEST_F(Type_Test, MissingOperandInATypeKeepsTheNextDeclaration) {
    const Stmt_Setup file_scope{.in_procedure = false};
    run_stmt_cases({
        {"x: matrix[,2]f32\ny := 1", "(var [x] (matrix Bad 2 f32) []) | (var [y] nil [1])",
         {{1, 11, "expected an operand"}}, file_scope},
        {"x: [+]int\ny := 1", "(var [x] (array (+ Bad) int) []) | (var [y] nil [1])", {{1, 6, "expected an operand"}},
         file_scope},
        {"x: proc(a := )\ny := 1", "(var [x] (proc (fields (field a : nil = Bad))) []) | (var [y] nil [1])",
         {{1, 14, "expected an operand"}}, file_scope},
        // Their valid neighbours.
        {"x: proc(a: int, b: int)\ny := 1",
         "(var [x] (proc (fields (field a : int) (field b : int))) []) | (var [y] nil [1])", {}, file_scope},
        {"x: matrix[2,2]f32\ny := 1", "(var [x] (matrix 2 2 f32) []) | (var [y] nil [1])", {}, file_scope},
        {"x: [2]int\ny := 1", "(var [x] (array 2 int) []) | (var [y] nil [1])", {}, file_scope},
    });
    // The error node covers the token that stopped the operand, which stays for the type.
    EXPECT_EQ(parse_one("[+]int", false, 0, true).tree, "(array@1:1-1:7 (+@1:2-1:4 Bad@1:3-1:4) int@1:4-1:7)");
}

// The statements of a procedure body inside a type are statements: a missing
// operand there skips to the next statement as it does in any body.
TEST_F(Type_Test, ProcedureBodiesInATypeRecoverAsStatements) {
    const Stmt_Setup file_scope{.in_procedure = false};
    run_stmt_cases({
        {"x: [size_of(proc() {\n\ta := )\n\tb := 2\n})]int\ny := 1",
         "(var [x] (array (call size_of (proc_lit (proc (fields)) {2})) int) []) | (var [y] nil [1])",
         {{2, 7, "expected an operand"}}, file_scope},
        {"x: [size_of(proc() do a = +)]int\ny := 1",
         "(var [x] (array (call size_of (proc_lit (proc (fields)) do{1})) Bad) [])",
         {{1, 28, "expected an operand"},
          {2, 1, "expected ')' after argument list, got 'identifier'"},
          {2, 7, "expected ']', got 'EOF'"},
          {2, 7, "expected a type"}},
         file_scope},
    });
}

// A type nested past the bound is reported, not followed into a stack overflow.
TEST_F(Type_Test, DeeplyNestedTypeIsBounded) {
    const std::string src = repeat("^", 100000) + "int";
    const Outcome out = parse_one(src);
    ASSERT_FALSE(out.diags.empty());
    EXPECT_EQ(out.diags.front().message, "expression is nested too deeply");
    EXPECT_EQ(out.next, "newline");
}

// ---- Bodies ---------------------------------------------------------------------------

TEST_F(Type_Test, EmptyBody) {
    vesk_ast::File* file = nullptr;
    Parse_State p = start_on("  {\n\n   }", Stmt_Setup{}, file);
    vesk_ast::Block_Stmt* block = parse_body(p);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->stmts.len, 0);
    EXPECT_EQ(block->label, nullptr);
    EXPECT_FALSE(block->uses_do);
    EXPECT_EQ(block->open.line, 1);
    EXPECT_EQ(block->open.column, 3);
    EXPECT_EQ(block->close.line, 3);
    EXPECT_EQ(block->close.column, 4);
    EXPECT_EQ(print_stmt(vesk_ast::stmt_of(block), true), "{@1:3-3:5}");
    EXPECT_TRUE(recorded().empty());
    EXPECT_EQ(p.current_token.kind, Token_Kind::Semicolon);
}

TEST_F(Type_Test, BodyWithMissingBraces) {
    // The token in a brace's place is consumed and marks the open or close position.
    vesk_ast::File* file = nullptr;
    Parse_State p = start_on("x }", Stmt_Setup{}, file);
    vesk_ast::Block_Stmt* block = parse_body(p);
    EXPECT_EQ(block->open.column, 1);
    EXPECT_EQ(block->stmts.len, 0);
    EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{1, 1, "expected '{', got 'identifier'"}}));
    EXPECT_EQ(print_stmt(vesk_ast::stmt_of(block), true), "{@1:1-1:4}");

    p = start_on("{", Stmt_Setup{}, file);
    block = parse_body(p);
    EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{1, 2, "expected '}', got 'EOF'"}}));
    EXPECT_EQ(print_stmt(vesk_ast::stmt_of(block), true), "{@1:1-1:2}");
}

// A body is at statement level wherever its literal stands: ranges and
// membership tests allowed around the literal do not reach its statements,
// and the surrounding flags come back afterwards.
TEST_F(Type_Test, BodyIgnoresRangeAndInFlagsAroundIt) {
    const std::string body = "{\n    y := a..<b\n    when c in d do f()\n}";
    auto parse_with = [&](bool flags, int64_t depth) {
        vesk_ast::File* file = nullptr;
        Parse_State p = start_on(body, Stmt_Setup{true, depth}, file);
        p.ranges_allowed = flags;
        p.in_operator_allowed = flags;
        const std::string tree = print_stmt(vesk_ast::stmt_of(parse_body(p)), true);
        EXPECT_EQ(p.ranges_allowed, flags);
        EXPECT_EQ(p.in_operator_allowed, flags);
        EXPECT_EQ(p.expression_depth, depth);
        return std::make_pair(tree, short_diags());
    };
    const auto plain = parse_with(false, 0);
    ASSERT_FALSE(plain.second.empty());
    EXPECT_EQ(plain.second.front(), (Short_Diag{2, 10, "expected ';', got ..<"}));
    for (const int64_t depth : {int64_t{-1}, int64_t{0}, int64_t{1}}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(parse_with(true, depth), plain);
    }

    // The same through the grammar: a literal in a case list, after `in`, in a compound literal.
    run_stmt_cases({
        {"switch x {\ncase proc() {\n    y := a..<b\n}:\n}",
         "(switch nil x {(case [(proc_lit (proc (fields)) {1})])})", {{3, 10, "expected ';', got ..<"}}},
        {"for x in proc() {\n    y := a..<b\n} {}", "(for-in [x] (proc_lit (proc (fields)) {1}) {})",
         {{2, 10, "expected ';', got ..<"}}},
        {"x = T{proc() {\n    y := a..<b\n}}", "(= [x] [(lit T (proc_lit (proc (fields)) {1}))])",
         {{2, 10, "expected ';', got ..<"}}},
    });
}

TEST_F(Type_Test, ConvertStmtToBody) {
    vesk_ast::File* file = nullptr;
    Parse_State p = start_on("", Stmt_Setup{}, file);
    const vesk_tokenizer::Pos a{"test.vesk", 4, 1, 5};
    const vesk_tokenizer::Pos b{"test.vesk", 9, 1, 10};

    // Any statement: a "do" block spanning exactly the statement.
    auto* call = vesk_ast::new_from_positions<vesk_ast::Expr_Stmt>(a, b);
    vesk_ast::Stmt* body = convert_stmt_to_body(p, vesk_ast::stmt_of(call));
    auto* block = vesk_ast::as<vesk_ast::Block_Stmt>(body);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->uses_do);
    ASSERT_EQ(block->stmts.len, 1);
    EXPECT_EQ(block->stmts[0], vesk_ast::stmt_of(call));
    EXPECT_EQ(block->open, a);
    EXPECT_EQ(block->close, b);
    EXPECT_EQ(body->stmt_base.pos, a);
    EXPECT_EQ(body->stmt_base.end, b);
    EXPECT_EQ(block->label, nullptr);
    EXPECT_TRUE(recorded().empty());

    // A block: reported, and returned as it is.
    auto* braced = vesk_ast::new_from_positions<vesk_ast::Block_Stmt>(a, b);
    body = convert_stmt_to_body(p, vesk_ast::stmt_of(braced));
    EXPECT_EQ(body, vesk_ast::stmt_of(braced));
    EXPECT_FALSE(braced->uses_do);
    EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{1, 5, "expected a normal statement rather than a block statement"}}));

    // An empty statement: reported, and wrapped all the same.
    recorded().clear();
    auto* empty = vesk_ast::new_from_positions<vesk_ast::Empty_Stmt>(a, b);
    body = convert_stmt_to_body(p, vesk_ast::stmt_of(empty));
    block = vesk_ast::as<vesk_ast::Block_Stmt>(body);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->uses_do);
    ASSERT_EQ(block->stmts.len, 1);
    EXPECT_EQ(block->stmts[0], vesk_ast::stmt_of(empty));
    EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{1, 5, "expected a non-empty statement"}}));
    EXPECT_EQ(file->syntax_error_count, 2);
}

}  // namespace
}  // namespace vesk_parser::test
