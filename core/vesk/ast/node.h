#pragma once
// The heads that every syntax-tree node begins with, the tag enumerations of
// the three tagged unions (`Any_Node`, `Any_Expr`, `Any_Stmt`) and the
// compile-time mapping from node type to tag and head kind. All of it is
// produced from the one list in node_kinds.def.
//
// A node is a plain record whose first field `node` is its head. The head's
// `derived` union (and, for expressions and statements, `derived_expr` or
// `derived_stmt`) points back at the whole node with the node's tag, so code
// holding only a head can switch on the tag and reach the concrete node:
//
//     switch (e->derived_expr.tag) {
//         case Any_Expr_Tag::Ident: use(e->derived_expr.get<Ident>()); break;
//         ...
//     }
//     if (Paren_Expr* p = as<Paren_Expr>(e)) ...

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "core/vesk/ast/bit_set.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_ast {

struct Node;
struct Expr;
struct Stmt;
struct Decl;

#define VESK_AST_NODE(tag, Name, Head, end_node_form) struct Name;
#include "core/vesk/ast/node_kinds.def"

// ---- Tags ----------------------------------------------------------------------

/// Tag of `Any_Node`: 0 for no node, then every node type in list order.
enum class Any_Node_Tag : uint64_t {
    None = 0,
#define VESK_AST_NODE(tag, Name, Head, end_node_form) Name,
#include "core/vesk/ast/node_kinds.def"
};

/// Tag of `Any_Expr`: 0 for no node, then the expression and type nodes in
/// list order (the `Any_Node` tag minus `EXPR_TAG_OFFSET`).
enum class Any_Expr_Tag : uint64_t {
    None = 0,
#define VESK_AST_EXPR(tag, Name, end_node_form) Name,
#include "core/vesk/ast/node_kinds.def"
};

/// Tag of `Any_Stmt`: 0 for no node, then the statements and the
/// declarations in list order (the `Any_Node` tag minus `STMT_TAG_OFFSET`).
enum class Any_Stmt_Tag : uint64_t {
    None = 0,
#define VESK_AST_STMT(tag, Name, end_node_form) Name,
#define VESK_AST_DECL(tag, Name, end_node_form) Name,
#include "core/vesk/ast/node_kinds.def"
};

/// Number of node types (the highest `Any_Node` tag).
inline constexpr uint64_t NODE_TYPE_COUNT = 0
#define VESK_AST_NODE(tag, Name, Head, end_node_form) +1
#include "core/vesk/ast/node_kinds.def"
    ;

/// Number of expression and type nodes (the highest `Any_Expr` tag).
inline constexpr uint64_t EXPR_TYPE_COUNT = 0
#define VESK_AST_EXPR(tag, Name, end_node_form) +1
#include "core/vesk/ast/node_kinds.def"
    ;

/// Number of statement and declaration nodes (the highest `Any_Stmt` tag).
inline constexpr uint64_t STMT_TYPE_COUNT = 0
#define VESK_AST_STMT(tag, Name, end_node_form) +1
#define VESK_AST_DECL(tag, Name, end_node_form) +1
#include "core/vesk/ast/node_kinds.def"
    ;

/// Number of node types listed before the first expression: an `Any_Expr`
/// tag is the `Any_Node` tag minus this.
inline constexpr uint64_t EXPR_TAG_OFFSET = std::min({
#define VESK_AST_EXPR(tag, Name, end_node_form) static_cast<uint64_t>(Any_Node_Tag::Name),
#include "core/vesk/ast/node_kinds.def"
}) - 1;

/// Number of node types listed before the first statement or declaration:
/// an `Any_Stmt` tag is the `Any_Node` tag minus this.
inline constexpr uint64_t STMT_TAG_OFFSET = std::min({
#define VESK_AST_STMT(tag, Name, end_node_form) static_cast<uint64_t>(Any_Node_Tag::Name),
#define VESK_AST_DECL(tag, Name, end_node_form) static_cast<uint64_t>(Any_Node_Tag::Name),
#include "core/vesk/ast/node_kinds.def"
}) - 1;

/// Which head a node type begins with.
enum class Head_Kind : uint8_t {
    Node,  ///< plain `Node`: files, packages, comment groups, attributes, fields
    Expr,  ///< `Expr`: expressions and types
    Stmt,  ///< `Stmt`: statements
    Decl,  ///< `Decl` (a `Stmt` too): declarations
};

// ---- Type <-> tag ----------------------------------------------------------------

/// Compile-time facts of a node type; defined only for the node types.
template <class T>
struct Node_Traits;

/// The node type of an `Any_Node` tag: `Node_Type_Of<Any_Node_Tag::Ident>::type` is `Ident`.
template <Any_Node_Tag Tag>
struct Node_Type_Of;

#define VESK_AST_NODE(tag_number, Name, Head, end_node_form)                          \
    template <>                                                                         \
    struct Node_Traits<Name> {                                                          \
        using Head_Type = Head;                                                         \
        static constexpr Any_Node_Tag tag = Any_Node_Tag::Name;                         \
        static constexpr Head_Kind head = Head_Kind::Head;                              \
        static constexpr bool has_end_node_form = end_node_form;                        \
        static constexpr uint64_t listed_tag = tag_number;                              \
    };                                                                                  \
    template <>                                                                         \
    struct Node_Type_Of<Any_Node_Tag::Name> {                                           \
        using type = Name;                                                              \
    };                                                                                  \
    static_assert(static_cast<uint64_t>(Any_Node_Tag::Name) == tag_number,              \
                  "node_kinds.def: " #Name " is out of its tag order");
#include "core/vesk/ast/node_kinds.def"

/// Whether `T` is one of the node types.
template <class T>
concept Node_Type = requires { Node_Traits<std::remove_cv_t<T>>::tag; };

/// Whether `T` is an expression or type node (`Expr` head).
template <class T>
concept Expr_Node = Node_Type<T> && Node_Traits<std::remove_cv_t<T>>::head == Head_Kind::Expr;

/// Whether `T` is a statement or declaration node (`Stmt` or `Decl` head).
template <class T>
concept Stmt_Node = Node_Type<T> && (Node_Traits<std::remove_cv_t<T>>::head == Head_Kind::Stmt ||
                                     Node_Traits<std::remove_cv_t<T>>::head == Head_Kind::Decl);

/// Whether `T` has the `new_from_pos_and_end_node` constructor.
template <class T>
concept End_Node_Constructible = Node_Type<T> && Node_Traits<std::remove_cv_t<T>>::has_end_node_form;

/// Whether `T` is one of the four heads.
template <class T>
concept Head_Type = std::is_same_v<std::remove_cv_t<T>, Node> || std::is_same_v<std::remove_cv_t<T>, Expr> ||
                    std::is_same_v<std::remove_cv_t<T>, Stmt> || std::is_same_v<std::remove_cv_t<T>, Decl>;

/// The `Any_Node` tag of a node type.
template <Node_Type T>
inline constexpr Any_Node_Tag node_tag_of = Node_Traits<std::remove_cv_t<T>>::tag;

/// The `Any_Expr` tag of an expression node type.
template <Expr_Node T>
inline constexpr Any_Expr_Tag expr_tag_of =
    static_cast<Any_Expr_Tag>(static_cast<uint64_t>(node_tag_of<T>) - EXPR_TAG_OFFSET);

/// The `Any_Stmt` tag of a statement or declaration node type.
template <Stmt_Node T>
inline constexpr Any_Stmt_Tag stmt_tag_of =
    static_cast<Any_Stmt_Tag>(static_cast<uint64_t>(node_tag_of<T>) - STMT_TAG_OFFSET);

// Each union lists its node types in the order of the whole list, with no
// other type between them, so one offset maps every tag of the list to the
// tag of its union (and the pinned tag numbers fix the offsets).
#define VESK_AST_EXPR(tag_number, Name, end_node_form)     \
    static_assert(expr_tag_of<Name> == Any_Expr_Tag::Name, \
                  #Name ": the expressions must stand together in node_kinds.def");
#define VESK_AST_STMT(tag_number, Name, end_node_form)     \
    static_assert(stmt_tag_of<Name> == Any_Stmt_Tag::Name, \
                  #Name ": the statements and declarations must stand together in node_kinds.def");
#define VESK_AST_DECL(tag_number, Name, end_node_form)     \
    static_assert(stmt_tag_of<Name> == Any_Stmt_Tag::Name, \
                  #Name ": the statements and declarations must stand together in node_kinds.def");
#include "core/vesk/ast/node_kinds.def"

// ---- Tagged unions ---------------------------------------------------------------

/// Reference to any node, tagged with its type; tag `None` and a nil pointer
/// when there is no node.
struct Any_Node {
    void* ptr = nullptr;
    Any_Node_Tag tag = Any_Node_Tag::None;

    /// The node as a `T` when the tag says it is one, nullptr otherwise.
    template <Node_Type T>
    T* get() const {
        return tag == node_tag_of<T> ? static_cast<T*>(ptr) : nullptr;
    }
    /// Whether the union refers to a node.
    explicit operator bool() const { return tag != Any_Node_Tag::None; }
};

/// Reference to an expression or type node, tagged among the expressions.
struct Any_Expr {
    void* ptr = nullptr;
    Any_Expr_Tag tag = Any_Expr_Tag::None;

    /// The node as a `T` when the tag says it is one, nullptr otherwise.
    template <Expr_Node T>
    T* get() const {
        return tag == expr_tag_of<T> ? static_cast<T*>(ptr) : nullptr;
    }
    /// Whether the union refers to a node.
    explicit operator bool() const { return tag != Any_Expr_Tag::None; }
};

/// Reference to a statement or declaration node, tagged among the statements.
struct Any_Stmt {
    void* ptr = nullptr;
    Any_Stmt_Tag tag = Any_Stmt_Tag::None;

    /// The node as a `T` when the tag says it is one, nullptr otherwise.
    template <Stmt_Node T>
    T* get() const {
        return tag == stmt_tag_of<T> ? static_cast<T*>(ptr) : nullptr;
    }
    /// Whether the union refers to a node.
    explicit operator bool() const { return tag != Any_Stmt_Tag::None; }
};

// ---- Heads -----------------------------------------------------------------------

/// Per-node state set by statement directives (stored in 64 bits).
enum class Node_State_Flag : uint64_t {
    Bounds_Check = 0,
    No_Bounds_Check = 1,
};
/// Bit set of `Node_State_Flag` in one byte.
using Node_State_Flags = Bit_Set<Node_State_Flag, uint8_t>;

/// Head of every node: its span, its state flags and the tagged reference to
/// the whole node.
struct Node {
    vesk_tokenizer::Pos pos;  ///< where the node starts (its first token, as a rule)
    vesk_tokenizer::Pos end;  ///< where it ends (after its last token; `pos` when the builder has no end)
    Node_State_Flags state_flags;
    Any_Node derived;  ///< the node itself, tagged with its type
};

/// Head of expression and type nodes.
struct Expr {
    Node expr_base;
    Any_Expr derived_expr;  ///< the node itself, tagged among the expressions
};

/// Head of statement nodes.
struct Stmt {
    Node stmt_base;
    Any_Stmt derived_stmt;  ///< the node itself, tagged among the statements
};

/// Head of declaration nodes: a declaration is a statement (its `derived_stmt`
/// is set), so it can stand wherever a statement can.
struct Decl {
    Stmt decl_base;
};

// ---- Head access and checked downcasts ------------------------------------------

/// The `Node` head of a head or of a concrete node; nil for nil.
inline Node* base_node(Node* n) { return n; }
inline const Node* base_node(const Node* n) { return n; }
inline Node* base_node(Expr* e) { return e != nullptr ? &e->expr_base : nullptr; }
inline const Node* base_node(const Expr* e) { return e != nullptr ? &e->expr_base : nullptr; }
inline Node* base_node(Stmt* s) { return s != nullptr ? &s->stmt_base : nullptr; }
inline const Node* base_node(const Stmt* s) { return s != nullptr ? &s->stmt_base : nullptr; }
inline Node* base_node(Decl* d) { return d != nullptr ? &d->decl_base.stmt_base : nullptr; }
inline const Node* base_node(const Decl* d) { return d != nullptr ? &d->decl_base.stmt_base : nullptr; }
template <Node_Type T>
auto* base_node(T* n) {
    return n != nullptr ? base_node(&n->node) : nullptr;
}

/// The `Expr` head of an expression node (nil for nil).
template <Expr_Node T>
auto* expr_of(T* n) {
    return n != nullptr ? &n->node : nullptr;
}

/// The `Stmt` head of a statement or declaration node (nil for nil).
inline Stmt* stmt_of(Decl* d) { return d != nullptr ? &d->decl_base : nullptr; }
inline const Stmt* stmt_of(const Decl* d) { return d != nullptr ? &d->decl_base : nullptr; }
template <Stmt_Node T>
auto* stmt_of(T* n) {
    if constexpr (Node_Traits<std::remove_cv_t<T>>::head == Head_Kind::Decl) {
        return n != nullptr ? &n->node.decl_base : nullptr;
    } else {
        return n != nullptr ? &n->node : nullptr;
    }
}

/// Checked downcast: the node behind a head as a `T`, or nullptr when the head
/// is nil or belongs to another type. The tree is mutable data of its
/// allocator, so the result is not const even from a const head.
template <Node_Type T>
T* as(const Node* n) {
    return n != nullptr ? n->derived.get<T>() : nullptr;
}
template <Expr_Node T>
T* as(const Expr* e) {
    return e != nullptr ? e->derived_expr.get<T>() : nullptr;
}
template <Stmt_Node T>
T* as(const Stmt* s) {
    return s != nullptr ? s->derived_stmt.get<T>() : nullptr;
}
template <Stmt_Node T>
T* as(const Decl* d) {
    return d != nullptr ? d->decl_base.derived_stmt.get<T>() : nullptr;
}

}  // namespace vesk_ast
