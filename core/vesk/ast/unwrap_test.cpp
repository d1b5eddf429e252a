#include <gtest/gtest.h>

#include <string_view>

#include "core/vesk/ast/arena_test_support.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/ast/unwrap.h"

namespace vesk_ast {
namespace {

/// Builds wrapper chains in an arena that is released after each test.
class Unwrap : public test::Arena_Test {
protected:
    static Expr* ident(std::string_view name) {
        Ident* id = new_from_positions<Ident>({}, {});
        id->name = name;
        return &id->node;
    }
    static Expr* paren(Expr* inner) {
        Paren_Expr* p = new_from_positions<Paren_Expr>({}, {});
        p->expr = inner;
        return &p->node;
    }
    static Expr* or_return(Expr* inner) {
        Or_Return_Expr* o = new_from_positions<Or_Return_Expr>({}, {});
        o->expr = inner;
        return &o->node;
    }
    static Expr* or_branch(Expr* inner) {
        Or_Branch_Expr* o = new_from_positions<Or_Branch_Expr>({}, {});
        o->expr = inner;
        o->label = ident("outer");  // the label is not an operand to look through
        return &o->node;
    }
    static Expr* or_else(Expr* x, Expr* y) {
        Or_Else_Expr* o = new_from_positions<Or_Else_Expr>({}, {});
        o->x = x;
        o->y = y;
        return &o->node;
    }
};

TEST_F(Unwrap, UnparenLooksThroughParenthesesOnly) {
    EXPECT_EQ(unparen_expr(nullptr), nullptr);

    Expr* x = ident("x");
    EXPECT_EQ(unparen_expr(x), x);
    EXPECT_EQ(unparen_expr(paren(x)), x);
    EXPECT_EQ(unparen_expr(paren(paren(x))), x);

    // A parenthesis with nothing inside is where the walk stops.
    Expr* empty = paren(nullptr);
    EXPECT_EQ(unparen_expr(empty), empty);
    Expr* outer = paren(empty);
    EXPECT_EQ(unparen_expr(outer), empty);

    // Suffix wrappers are not parentheses.
    Expr* ret = or_return(x);
    EXPECT_EQ(unparen_expr(paren(ret)), ret);
}

TEST_F(Unwrap, StripLooksThroughParenthesesAndErrorSuffixes) {
    EXPECT_EQ(strip_or_return_expr(nullptr), nullptr);

    Expr* x = ident("x");
    struct Case {
        const char* what;
        Expr* input;
        Expr* expected;
    };
    Expr* keep_or_else = or_else(x, ident("y"));
    Expr* empty_return = or_return(nullptr);
    Expr* empty_paren = paren(nullptr);
    const Case cases[] = {
        {"plain", x, x},
        {"or_return of a parenthesised operand", or_return(paren(x)), x},
        {"or_break", or_branch(x), x},
        {"nested wrappers", paren(or_return(paren(or_branch(paren(x))))), x},
        {"or_else is kept", keep_or_else, keep_or_else},
        {"parenthesised or_else stops at the or_else", paren(keep_or_else), keep_or_else},
        {"or_return with no operand", empty_return, empty_return},
        {"empty parentheses inside or_return", or_return(empty_paren), empty_paren},
    };
    for (const Case& c : cases) EXPECT_EQ(strip_or_return_expr(c.input), c.expected) << c.what;

    // Only reads: the chain is intact afterwards.
    Expr* chain = or_return(paren(x));
    strip_or_return_expr(chain);
    if (Or_Return_Expr* ret = as<Or_Return_Expr>(chain)) {
        EXPECT_NE(as<Paren_Expr>(ret->expr), nullptr);
    } else {
        ADD_FAILURE() << "the or_return node lost its tag";
    }
}

}  // namespace
}  // namespace vesk_ast
