#pragma once
// The two procedures that look through wrapper expressions. Both only read:
// they never change or free a node.

#include "core/vesk/ast/ast.h"

namespace vesk_ast {

/// Looks through parentheses: the first expression that is not a
/// `Paren_Expr`, or a `Paren_Expr` with no inner expression; nil for nil.
Expr* unparen_expr(Expr* e);

/// Looks through parentheses, `or_return` and `or_break`/`or_continue`
/// suffixes (not through `or_else`); nil for nil.
Expr* strip_or_return_expr(Expr* e);

}  // namespace vesk_ast
