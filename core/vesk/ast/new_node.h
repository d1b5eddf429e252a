#pragma once
// The constructors of syntax-tree nodes.
//
// Every node is made here: one zero-filled allocation from the context
// allocator, the head's positions, and the self-references of the head set,
// so a node satisfies the tree's invariants from the moment it exists. The
// caller then fills the node's own fields:
//
//     Ident* id = new_from_positions<Ident>(tok.pos, end_pos(tok));
//     id->name = tok.text;
//     Unary_Expr* u = new_from_pos_and_end_node<Unary_Expr>(op.pos, operand);  // operand: Expr*, may be nil

#include <cstdint>

#include "core/runtime/source_location.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/node.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_ast {

namespace detail {
/// One zero-filled block for a node from the context allocator; stops the
/// process with an assertion message when the allocator cannot provide it
/// (no caller has a path for a missing node).
[[gnu::returns_nonnull]] void* allocate_node(int64_t size, int64_t alignment, runtime::Source_Code_Location location);
}  // namespace detail

/// A new zeroed `T` spanning `pos` to `end`, its head's self-references set.
/// Every node allocation carries this one source location, so a tracking
/// allocator attributes all nodes to the constructor.
template <Node_Type T>
T* new_from_positions(const vesk_tokenizer::Pos& pos, const vesk_tokenizer::Pos& end) {
    constexpr runtime::Source_Code_Location location{__FILE__, __LINE__, 0, "new_from_positions"};
    T* n = static_cast<T*>(detail::allocate_node(static_cast<int64_t>(sizeof(T)), alignof(T), location));
    Node* head = nullptr;
    if constexpr (Node_Traits<T>::head == Head_Kind::Expr) {
        n->node.derived_expr = Any_Expr{n, expr_tag_of<T>};
        head = &n->node.expr_base;
    } else if constexpr (Node_Traits<T>::head == Head_Kind::Stmt) {
        n->node.derived_stmt = Any_Stmt{n, stmt_tag_of<T>};
        head = &n->node.stmt_base;
    } else if constexpr (Node_Traits<T>::head == Head_Kind::Decl) {
        n->node.decl_base.derived_stmt = Any_Stmt{n, stmt_tag_of<T>};
        head = &n->node.decl_base.stmt_base;
    } else {
        head = &n->node;
    }
    head->pos = pos;
    head->end = end;
    head->derived = Any_Node{n, node_tag_of<T>};
    return n;
}

/// A new `T` from `pos` to the end of `end_node`; a nil end node gives a node
/// of zero width (it ends at `pos`). Only for the types whose builders take
/// their end from another node.
template <End_Node_Constructible T>
T* new_from_pos_and_end_node(const vesk_tokenizer::Pos& pos, const Node* end_node) {
    return new_from_positions<T>(pos, end_node != nullptr ? end_node->end : pos);
}

/// The same with the end node given by any other head or node pointer.
template <End_Node_Constructible T, class E>
    requires(Node_Type<E> || Head_Type<E>) && (!std::is_same_v<std::remove_cv_t<E>, Node>)
T* new_from_pos_and_end_node(const vesk_tokenizer::Pos& pos, const E* end_node) {
    return new_from_pos_and_end_node<T>(pos, base_node(end_node));
}

}  // namespace vesk_ast
