#include "core/vesk/ast/unwrap.h"

namespace vesk_ast {

Expr* unparen_expr(Expr* e) {
    if (e == nullptr) return nullptr;
    while (Paren_Expr* p = as<Paren_Expr>(e)) {
        if (p->expr == nullptr) break;
        e = p->expr;
    }
    return e;
}

// The expression a wrapper stands around, nil for any other node.
static Expr* inner_of_wrapper(Expr* e) {
    switch (e->derived_expr.tag) {
        case Any_Expr_Tag::Paren_Expr: return e->derived_expr.get<Paren_Expr>()->expr;
        case Any_Expr_Tag::Or_Return_Expr: return e->derived_expr.get<Or_Return_Expr>()->expr;
        case Any_Expr_Tag::Or_Branch_Expr: return e->derived_expr.get<Or_Branch_Expr>()->expr;
        default: return nullptr;
    }
}

Expr* strip_or_return_expr(Expr* e) {
    if (e == nullptr) return nullptr;
    while (Expr* inner = inner_of_wrapper(e)) e = inner;
    return e;
}

}  // namespace vesk_ast
