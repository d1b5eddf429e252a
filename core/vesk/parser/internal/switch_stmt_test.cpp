// `switch` in its value and type forms, and case clauses.

#include <string>
#include <vector>

#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/stmt_test_support.h"

namespace vesk_parser::test {
namespace {

class Switch_Test : public Stmt_Test {};

constexpr Stmt_Setup file_scope{false};
constexpr Stmt_Setup strict{true, 0, false};

TEST_F(Switch_Test, ValueSwitch) {
    run_stmt_cases({
        {"switch {}", "(switch nil nil {})"},
        {"switch x {}", "(switch nil x {})"},
        {"switch x {\ncase 1, 2:\n\tf()\ncase:\n\tg()\n\th()\n}",
         "(switch nil x {(case [1 2] (expr (call f))) (case [] (expr (call g)) (expr (call h)))})"},
        {"switch {\ncase a < b: f()\n}", "(switch nil nil {(case [(< a b)] (expr (call f)))})"},
        // init statement, then the tag; or an init statement alone
        {"switch x := f(); x {}", "(switch (var [x] nil [(call f)]) x {})"},
        {"switch x := f(); {}", "(switch (var [x] nil [(call f)]) nil {})"},
        // ranges and membership tests are operators in the case lists of a value switch
        {"switch x {\ncase 1..<5, 7:\ncase 'a'..='z':\n}", "(switch nil x {(case [(..< 1 5) 7]) (case [(..= 'a' 'z')])})"},
        {"switch {\ncase a in b:\n}", "(switch nil nil {(case [(in a b)])})"},
        // a composite literal is fine in a case list inside a body
        {"switch v {\ncase T{1}:\n}", "(switch nil v {(case [(lit T 1)])})"},
        // no composite literal in the header
        {"switch x == T {}", "(switch nil (== x T) {})"},
        // "{" on the next line, in every mode
        {"switch x\n{}", "(switch nil x {})"},
        {"switch x\n{}", "(switch nil x {})", {}, strict},
        {"switch x := f(); x\n{}", "(switch (var [x] nil [(call f)]) x {})", {}, strict},
        // a nested switch in a clause
        {"switch a {\ncase 1:\n\tswitch b {\n\tcase 2:\n\t}\ncase 3:\n}",
         "(switch nil a {(case [1] (switch nil b {(case [2])})) (case [3])})"},
        // a switch is not reported at file scope
        {"switch x {}", "(switch nil x {})", {}, file_scope},
        // labels and directives from the statement dispatcher
        {"outer: switch x {}", "outer:(switch nil x {})"},
        {"#partial switch x {}", "(switch-partial nil x {})"},
    });
}

TEST_F(Switch_Test, TypeSwitch) {
    run_stmt_cases({
        {"switch v in x {}", "(type-switch (in [v] [x]) {})"},
        {"switch &v in x {}", "(type-switch (in [(& v)] [x]) {})"},
        // switch directly followed by in: the value is bound to the blank name
        {"switch in x {}", "(type-switch (in [_] [x]) {})"},
        {"switch v in x {\ncase int, f32:\n\tf(v)\ncase:\n}",
         "(type-switch (in [v] [x]) {(case [int f32] (expr (call f v))) (case [])})"},
        {"switch v in x {\ncase ^T, []int:\n}", "(type-switch (in [v] [x]) {(case [(^ T) (array nil int)])})"},
        {"switch v in x\n{}", "(type-switch (in [v] [x]) {})", {}, strict},
        {"#partial switch v in x {}", "(type-switch-partial (in [v] [x]) {})"},
        {"outer: switch v in x {}", "outer:(type-switch (in [v] [x]) {})"},
    });
}

TEST_F(Switch_Test, Errors) {
    run_stmt_cases({
        {"switch x = 1 {}", "(switch nil Bad {})", {{1, 8, "expected switch expression, found a simple statement"}}},
        {"#partial if a {}", "(if nil a {})", {{1, 10, "#partial can only be applied to a switch statement"}}},
        // an init statement is never followed by a type-switch clause: `in` ends
        // the tag and meets the "{" expectation, `x` the "}" one
        {"switch y := f(); v in x {}", "(switch (var [y] nil [(call f)]) v {}) | {}",
         {{1, 20, "expected '{', got 'in'"}, {1, 23, "expected '}', got 'identifier'"}}},
    });
}

// In a type switch the cases are types: `..<` ends the case list, so the
// ':' expectation meets it.
TEST_F(Switch_Test, TypeSwitchCasesHaveNoRanges) {
    Stmt_Outcome out = Stmt_Test::parse("switch v in x {\ncase 1..<5:\n}", {}, false, false);
    ASSERT_FALSE(out.diags.empty());
    EXPECT_EQ(out.diags[0], (Short_Diag{2, 7, "expected ':', got '..<'"}));
    ASSERT_EQ(out.stmts.size(), 1u);
    const auto* ts = vesk_ast::as<vesk_ast::Type_Switch_Stmt>(out.stmts[0]);
    ASSERT_NE(ts, nullptr);
    const auto* body = vesk_ast::as<vesk_ast::Block_Stmt>(ts->body);
    ASSERT_NE(body, nullptr);
    ASSERT_GE(body->stmts.len, 1);
    const auto* clause = vesk_ast::as<vesk_ast::Case_Clause>(body->stmts[0]);
    ASSERT_NE(clause, nullptr);
    ASSERT_EQ(clause->list.len, 1);
    EXPECT_EQ(print_expr(clause->list[0]), "1");
}

// Only case clauses stand in a switch body: anything else fails the '}'
// expectation, which consumes it.
TEST_F(Switch_Test, NonClauseInBody) {
    Stmt_Outcome out = Stmt_Test::parse("switch x { f() }", {}, false, false);
    ASSERT_FALSE(out.diags.empty());
    EXPECT_EQ(out.diags[0], (Short_Diag{1, 12, "expected '}', got 'identifier'"}));
    ASSERT_EQ(out.stmts.size(), 1u);
    EXPECT_EQ(print_stmt(out.stmts[0]), "(switch nil x {})");
}

TEST_F(Switch_Test, Positions) {
    // A clause ends at the end of the last token it consumed: the line break
    // after its last statement, or its ':' when it has none.
    Stmt_Outcome out = Stmt_Test::parse("switch x {\ncase 1:\n\tf()\ncase 2:\n}", {}, true);
    EXPECT_EQ(out.tree,
              "(switch@1:1-5:2 nil x@1:8-1:9 {@1:10-5:2 (case@2:1-3:6 [1@2:6-2:7] (expr@3:2-3:5 (call@3:2-3:5 f@3:2-3:3))) "
              "(case@4:1-4:8 [2@4:6-4:7])})");
    ASSERT_EQ(out.stmts.size(), 1u);
    const auto* sw = vesk_ast::as<vesk_ast::Switch_Stmt>(out.stmts[0]);
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->switch_pos.column, 1);
    EXPECT_FALSE(sw->partial);
    const auto* body = vesk_ast::as<vesk_ast::Block_Stmt>(sw->body);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->open.column, 10);
    EXPECT_EQ(body->close.line, 5);
    EXPECT_EQ(body->close.column, 1);
    EXPECT_FALSE(body->uses_do);
    const auto* clause = vesk_ast::as<vesk_ast::Case_Clause>(body->stmts[0]);
    ASSERT_NE(clause, nullptr);
    EXPECT_EQ(clause->case_pos.line, 2);
    EXPECT_EQ(clause->terminator.kind, vesk_tokenizer::Token_Kind::Colon);
    EXPECT_EQ(clause->terminator.pos.column, 7);

    // "switch in": the blank name has zero width at the switch keyword.
    out = Stmt_Test::parse("switch in x {}", {}, true);
    EXPECT_EQ(out.tree, "(type-switch@1:1-1:15 (in@1:1-1:12 [_@1:1-1:1] [x@1:11-1:12]) {@1:13-1:15})");
    const auto* ts = vesk_ast::as<vesk_ast::Type_Switch_Stmt>(out.stmts[0]);
    ASSERT_NE(ts, nullptr);
    EXPECT_EQ(ts->switch_pos.column, 1);
    EXPECT_EQ(ts->expr, nullptr);
    const auto* tag = vesk_ast::as<vesk_ast::Assign_Stmt>(ts->tag);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->op.kind, vesk_tokenizer::Token_Kind::In);
    EXPECT_EQ(tag->op.pos.column, 8);
}

// Switches nested in case clauses are bounded by the dispatcher's nesting
// bound: reported once, no stack overflow.
TEST_F(Switch_Test, DeeplyNestedSwitchesAreBounded) {
    for (const char* unit : {"switch x { case: ", "switch v in x { case T: "}) {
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
