// Expression lists, simple statements and value declarations, parsed with
// `parse_simple_stmt` under each allow set and depth its callers use.

#include <string>
#include <vector>

#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/stmt_test_support.h"

namespace vesk_parser::test {
namespace {

using vesk_tokenizer::Token_Kind;

const Stmt_Allow_Set label_allowed{Stmt_Allow_Flag::Label};
const Stmt_Allow_Set in_allowed{Stmt_Allow_Flag::In};
const Stmt_Allow_Set nothing_allowed{};

// Header settings: the depth of a control-statement header.
const Stmt_Setup header{true, -1};
const Stmt_Setup file_scope{false, 0};

struct Simple_Case {
    const char* src;
    const char* tree;
    std::vector<Short_Diag> diags = {};
    const char* next = "newline";
    Stmt_Allow_Set allow = label_allowed;
    Stmt_Setup setup = {};
};

class Simple_Stmt_Test : public Stmt_Test {
public:
    /// One `parse_simple_stmt` on `src`.
    static Stmt_Outcome parse_simple(std::string_view src, Stmt_Allow_Set allow, const Stmt_Setup& setup,
                                     bool positions = false) {
        vesk_ast::File* file = nullptr;
        Parse_State p = start_on(src, setup, file);
        Stmt_Outcome out;
        vesk_ast::Stmt* s = parse_simple_stmt(p, allow);
        out.stmts.push_back(s);
        out.tree = print_stmt(s, positions);
        out.diags = short_diags();
        out.next = std::string(vesk_tokenizer::token_to_string(p.current_token));
        EXPECT_EQ(p.expression_depth, setup.expression_depth);
        EXPECT_FALSE(p.ranges_allowed);
        EXPECT_FALSE(p.types_allowed);
        EXPECT_EQ(p.recursion_depth, 0);
        EXPECT_EQ(file->syntax_error_count, static_cast<int64_t>(out.diags.size()));
        out.file = file;
        out.state = p;
        return out;
    }

    static void run(const std::vector<Simple_Case>& cases, bool positions = false) {
        for (const Simple_Case& c : cases) {
            SCOPED_TRACE(c.src);
            const Stmt_Outcome out = parse_simple(c.src, c.allow, c.setup, positions);
            EXPECT_EQ(out.tree, c.tree);
            EXPECT_EQ(out.diags, c.diags);
            EXPECT_EQ(out.next, c.next);
        }
    }
};

// ---- Expression lists and simple statements --------------------------------------------

TEST_F(Simple_Stmt_Test, AssignmentsAndExpressionStatements) {
    run({
        {"a, b = b, a", "(= [a b] [b a])"},
        {"a, b = f()", "(= [a b] [(call f)])"},  // the counts are not compared
        {"a = b, c", "(= [a] [b c])"},
        {"x += 1", "(+= [x] [1])"},
        {"x -= 1", "(-= [x] [1])"},
        {"x *= 1", "(*= [x] [1])"},
        {"x /= 1", "(/= [x] [1])"},
        {"x %= 1", "(%= [x] [1])"},
        {"x %%= 1", "(%%= [x] [1])"},
        {"x &= 1", "(&= [x] [1])"},
        {"x |= 1", "(|= [x] [1])"},
        {"x ~= 1", "(~= [x] [1])"},
        {"x &~= 1", "(&~= [x] [1])"},
        {"x <<= 2", "(<<= [x] [2])"},
        {"x >>= 2", "(>>= [x] [2])"},
        {"ok &&= y", "(&&= [ok] [y])"},
        {"ok ||= y", "(||= [ok] [y])"},
        {"a.b[i] = -c", "(= [(index (. a b) i)] [(- c)])"},
        {"f(x)", "(expr (call f x))"},
        {"f (x)", "(expr (call f x))"},
        {"x", "(expr x)"},
        {"1 + 2", "(expr (+ 1 2))"},
        // At statement depth `in` is an operator, so the statement is an expression.
        {"a in b", "(expr (in a b))"},
        {"a in b", "(expr (in a b))", {}, "newline", in_allowed},
        // On the left-hand side a "{" after the first operand starts no literal.
        {"x {", "(expr x)", {}, "{"},
        // A missing right-hand side is the expression parser's to report.
        {"x = ", "(= [x] [Bad])", {{1, 5, "expected an operand"}}, "EOF"},
        // The operand missing after a comma is reported and skipped to the line's end.
        {"a, = 1", "BadStmt", {{1, 4, "expected an operand"}, {1, 7, "expected 1 expression, got 2"}}},
    });
}

TEST_F(Simple_Stmt_Test, Positions) {
    run(
        {
            {"a, b = c, d", "(=@1:1-1:12 [a@1:1-1:2 b@1:4-1:5] [c@1:8-1:9 d@1:11-1:12])"},
            {"  f(x)", "(expr@1:3-1:7 (call@1:3-1:7 f@1:3-1:4 x@1:5-1:6))"},
            {"x++", "(expr@1:1-1:2 x@1:1-1:2)", {{1, 2, "postfix '++' statement is not supported"}}},
            {"a, b", "BadStmt@1:1-1:6", {{1, 5, "expected 1 expression, got 2"}}},
            {"k, v in m", "(in@1:1-1:10 [k@1:1-1:2 v@1:4-1:5] [m@1:9-1:10])", {}, "newline", in_allowed, header},
        },
        true);
}

TEST_F(Simple_Stmt_Test, WrongCountsAndPostfixOperators) {
    run({
        {"x++", "(expr x)", {{1, 2, "postfix '++' statement is not supported"}}},
        {"x--", "(expr x)", {{1, 2, "postfix '--' statement is not supported"}}},
        {"a[i]++ + 1", "(expr (index a i))", {{1, 5, "postfix '++' statement is not supported"}}, "+"},
        // Several expressions before anything but "=", "in" or ":": nothing more is consumed.
        {"a, b", "BadStmt", {{1, 5, "expected 1 expression, got 2"}}},
        {"a, b, c + 1 )", "BadStmt", {{1, 13, "expected 1 expression, got 3"}}, ")"},
        {"a, b++", "BadStmt", {{1, 5, "expected 1 expression, got 2"}}, "++"},
        {"a, b in c", "BadStmt", {{1, 6, "expected 1 expression, got 2"}}, "in", nothing_allowed, header},
    });
}

TEST_F(Simple_Stmt_Test, InClauses) {
    run({
        {"k, v in m", "(in [k v] [m])", {}, "newline", in_allowed, header},
        {"x in xs {", "(in [x] [xs])", {}, "{", in_allowed, header},
        // Ranges are operators after `in`, whatever the caller had.
        {"i in 0..<n", "(in [i] [(..< 0 n)])", {}, "newline", in_allowed, header},
        {"i in 0..=n", "(in [i] [(..= 0 n)])", {}, "newline", in_allowed, header},
        {"_, i in a..b", "(in [_ i] [(.. a b)])", {}, "newline", in_allowed, header},
        // Without `In` the header statement ends before it, for the caller.
        {"x in xs", "(expr x)", {}, "in", nothing_allowed, header},
        {"x in xs", "(expr x)", {}, "in", label_allowed, header},
        {"i in", "(in [i] [Bad])", {{1, 5, "expected an operand"}}, "EOF", in_allowed, header},
    });
    // `ranges_allowed` comes back as the caller had it.
    vesk_ast::File* file = nullptr;
    Parse_State p = start_on("i in 0..<n", header, file);
    p.ranges_allowed = true;
    parse_simple_stmt(p, in_allowed);
    EXPECT_TRUE(p.ranges_allowed);
}

TEST_F(Simple_Stmt_Test, ColonWithoutLabelIsADeclaration) {
    run({
        // Only "{", `if`, `for` or `switch` after the ":" makes a label.
        // Here `x` is the type and ":" makes a constant whose value is missing.
        {"outer: x := 1", "(const [outer] x [Bad])", {{1, 11, "expected an operand"}}, "EOF"},
        {"outer: int", "(var [outer] int [])", {}, "EOF"},
        // A label names one expression: two names make a declaration.
        {"a, b: for", "BadDecl", {{1, 7, "missing variable type or initialization"}}, "for"},
        // Without `Label` a ":" before "{" is a declaration too.
        {"x: {", "BadDecl", {{1, 4, "missing variable type or initialization"}}, "{", nothing_allowed},
    });
}

// The documentation comment is the one before the statement's first token.
TEST_F(Simple_Stmt_Test, DeclarationDocsComeFromBeforeTheNames) {
    for (const char* src : {"// the answer\nx := 42", "// the answer\nx /* inner */ := 42",
                            "// the answer\nx, // after the comma\n  y := 1, 2"}) {
        SCOPED_TRACE(src);
        const Stmt_Outcome out = parse_simple(src, label_allowed, Stmt_Setup{});
        const auto* decl = vesk_ast::as<vesk_ast::Value_Decl>(out.stmts[0]);
        ASSERT_NE(decl, nullptr);
        ASSERT_NE(decl->docs, nullptr);
        ASSERT_EQ(decl->docs->list.len, 1);
        EXPECT_EQ(decl->docs->list[0].text, "// the answer");
        EXPECT_TRUE(out.diags.empty());
    }
    const Stmt_Outcome out = parse_simple("x := 42", label_allowed, Stmt_Setup{});
    EXPECT_EQ(vesk_ast::as<vesk_ast::Value_Decl>(out.stmts[0])->docs, nullptr);
}

TEST_F(Simple_Stmt_Test, AssignmentFields) {
    const Stmt_Outcome out = parse_simple("a, b = c", label_allowed, Stmt_Setup{});
    const auto* assign = vesk_ast::as<vesk_ast::Assign_Stmt>(out.stmts[0]);
    ASSERT_NE(assign, nullptr);
    EXPECT_EQ(assign->op.kind, Token_Kind::Eq);
    EXPECT_EQ(assign->op.text, "=");
    EXPECT_EQ(assign->op.pos.column, 6);
    EXPECT_EQ(assign->lhs.len, 2);
    EXPECT_EQ(assign->rhs.len, 1);

    const Stmt_Outcome in = parse_simple("x in xs", in_allowed, header);
    const auto* clause = vesk_ast::as<vesk_ast::Assign_Stmt>(in.stmts[0]);
    ASSERT_NE(clause, nullptr);
    EXPECT_EQ(clause->op.kind, Token_Kind::In);
    EXPECT_EQ(clause->op.pos.column, 3);
}

// ---- Value declarations --------------------------------------------------------------------

TEST_F(Simple_Stmt_Test, DeclarationForms) {
    run({
        {"x := 1", "(var [x] nil [1])", {}, "EOF"},
        {"x: int", "(var [x] int [])", {}, "EOF"},
        {"x: int = 1", "(var [x] int [1])", {}, "EOF"},
        {"X :: 1", "(const [X] nil [1])", {}, "EOF"},
        {"X : int : 1", "(const [X] int [1])", {}, "EOF"},
        {"p: ^T = nil", "(var [p] (^ T) [nil])", {}, "EOF"},
        {"xs: []int = {}", "(var [xs] (array nil int) [(lit nil)])", {}, "EOF"},
        {"a, b := 1, 2", "(var [a b] nil [1 2])", {}, "EOF"},
        {"a, b := f()", "(var [a b] nil [(call f)])", {}, "EOF"},
        {"a, b: int", "(var [a b] int [])", {}, "EOF"},
        // After ":" the scanner inserts no semicolon, so the type may stand on the next line.
        {"x:\nint", "(var [x] int [])", {}, "EOF"},
        // A declaration followed by "}" on its line needs no semicolon.
        {"x := 1 }", "(var [x] nil [1])", {}, "}"},
        {"X :: 1 }", "(const [X] nil [1])", {}, "}"},
        {"x: int }", "(var [x] int [])", {}, "}"},
    });
}

TEST_F(Simple_Stmt_Test, DeclarationCountsAndErrors) {
    run({
        {"a, b :: 1", "(const [a b] nil [1])", {{1, 10, "all constant declarations must be defined"}}, "EOF"},
        {"a, b :: 1", "(const [a b] nil [1])",
         {{1, 10, "all constant declarations must be defined"},
          {1, 9, "expected 2 expressions on the right-hand side, got 1"}},
         "EOF", label_allowed, file_scope},
        {"a, b := f()", "(var [a b] nil [(call f)])", {{1, 9, "expected 2 expressions on the right-hand side, got 1"}},
         "EOF", label_allowed, file_scope},
        {"a :: 1, 2", "(const [a] nil [1 2])",
         {{1, 10, "too many values on the right-hand side of the declaration"},
          {1, 6, "expected 1 expressions on the right-hand side, got 2"}},
         "EOF", label_allowed, file_scope},
        {"a := 1, 2", "(var [a] nil [1 2])", {{1, 10, "too many values on the right-hand side of the declaration"}}, "EOF"},
        {"a, b: int = 1", "(var [a b] int [1])", {}, "EOF"},
        {"a, b, c: int", "(var [a b c] int [])", {}, "EOF", label_allowed, file_scope},
        // Neither type nor value: nothing is consumed, the token stays for the caller.
        {"x: ;", "BadDecl", {{1, 4, "missing variable type or initialization"}}, ";"},
        {"x :", "BadDecl", {{1, 4, "missing variable type or initialization"}}, "EOF"},
        {"x : = 1", "(var [x] nil [1])", {}, "EOF"},
        // A missing semicolon: reported at the last token, and the rest of the line is skipped.
        {"x := 1 y := 2", "(var [x] nil [1])", {{1, 6, "expected ';', got identifier"}}},
    });
    run(
        {
            {"x: ;", "BadDecl@1:1-1:5", {{1, 4, "missing variable type or initialization"}}, ";"},
            // At statement depth the declaration ends after its semicolon, automatic ones included.
            {"x := 1", "(var@1:1-1:8 [x@1:1-1:2] nil [1@1:6-1:7])", {}, "EOF"},
            {"x := 1;", "(var@1:1-1:8 [x@1:1-1:2] nil [1@1:6-1:7])", {}, "EOF"},
            {"x := 1 }", "(var@1:1-1:7 [x@1:1-1:2] nil [1@1:6-1:7])", {}, "}"},
            // Before a "}" on the next line the semicolon is still required and consumed.
            {"x := 1\n}", "(var@1:1-1:8 [x@1:1-1:2] nil [1@1:6-1:7])", {}, "}"},
            // In a header the caller handles what follows.
            {"i := 0; i < n", "(var@1:1-1:7 [i@1:1-1:2] nil [0@1:6-1:7])", {}, ";", label_allowed, header},
            {"i := 0", "(var@1:1-1:7 [i@1:1-1:2] nil [0@1:6-1:7])", {}, "newline", in_allowed, header},
        },
        true);
}

// Without relaxed semicolons a variable declaration ended by a line break is
// reported at the last column of its line, and still accepted.
TEST_F(Simple_Stmt_Test, StrictSemicolons) {
    const Stmt_Setup strict{true, 0, false};
    run({
        {"x := 1\n", "(var [x] nil [1])", {{1, 6, "expected ';', got newline"}}, "EOF", label_allowed, strict},
        {"x := 1;\n", "(var [x] nil [1])", {}, "EOF", label_allowed, strict},
        {"X :: 1\n", "(const [X] nil [1])", {{1, 6, "expected ';', got newline"}}, "EOF", label_allowed, strict},
    });
}

TEST_F(Simple_Stmt_Test, DeclarationFields) {
    const Stmt_Outcome out = parse_simple("a, b : int : 1, 2", label_allowed, Stmt_Setup{});
    const auto* decl = vesk_ast::as<vesk_ast::Value_Decl>(out.stmts[0]);
    ASSERT_NE(decl, nullptr);
    EXPECT_FALSE(decl->is_mutable);
    EXPECT_FALSE(decl->is_using);
    EXPECT_EQ(decl->names.len, 2);
    EXPECT_EQ(decl->values.len, 2);
    EXPECT_EQ(decl->attributes.len, 0);
    EXPECT_EQ(decl->comment, nullptr);

    const Stmt_Outcome var = parse_simple("x: int", label_allowed, Stmt_Setup{});
    const auto* typed = vesk_ast::as<vesk_ast::Value_Decl>(var.stmts[0]);
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(typed->is_mutable);
    EXPECT_EQ(typed->values.data, nullptr);
    EXPECT_EQ(typed->values.len, 0);
}

}  // namespace
}  // namespace vesk_parser::test
