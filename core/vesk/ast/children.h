#pragma once
// The children of every node type, named once: the fields that hold the nodes
// a node is made of, in field order. Code that walks the tree (the test
// printers, the fuzz checks) takes them from here, so a new node type names
// its children in this one place, and the compiler asks for the entry.
//
// A child field is a pointer to a node or a head (nil when the child is
// absent) or a list of such pointers. Fields that refer to nodes held
// elsewhere are not children: documentation and trailing comment groups (a
// file holds every group in `comments`), a file's owning package, and its
// `imports` (an index into `decls`). So a walk from a file reaches each of
// its nodes once, except the receiver of a method call, which a
// `Selector_Call_Expr` holds both as its `expr` and inside its `call`.
//
//     for_each_child_field(*call, [](const auto& field) { ... });  // `expr`, then `args`
//     for_each_child(base_node(call), [](const Node* child) { ... });  // each non-nil child head

#include <tuple>
#include <type_traits>
#include <utility>

#include "core/runtime/slice.h"
#include "core/vesk/ast/ast.h"

namespace vesk_ast {

// ---- The child fields of each node type ---------------------------------------------

// Frame of a parse.
inline auto child_fields(const Package& n) { return std::tie(n.files); }
inline auto child_fields(const File& n) { return std::tie(n.pkg_decl, n.decls, n.comments); }
inline std::tuple<> child_fields(const Comment_Group&) { return {}; }

// Expressions and types.
inline std::tuple<> child_fields(const Bad_Expr&) { return {}; }
inline std::tuple<> child_fields(const Ident&) { return {}; }
inline std::tuple<> child_fields(const Implicit&) { return {}; }
inline std::tuple<> child_fields(const Undef&) { return {}; }
inline std::tuple<> child_fields(const Basic_Lit&) { return {}; }
inline std::tuple<> child_fields(const Basic_Directive&) { return {}; }
inline auto child_fields(const Ellipsis& n) { return std::tie(n.expr); }
inline auto child_fields(const Proc_Lit& n) { return std::tie(n.type, n.body, n.where_clauses); }
inline auto child_fields(const Comp_Lit& n) { return std::tie(n.type, n.elems, n.tag); }
inline auto child_fields(const Tag_Expr& n) { return std::tie(n.expr); }
inline auto child_fields(const Unary_Expr& n) { return std::tie(n.expr); }
inline auto child_fields(const Binary_Expr& n) { return std::tie(n.left, n.right); }
inline auto child_fields(const Paren_Expr& n) { return std::tie(n.expr); }
inline auto child_fields(const Selector_Expr& n) { return std::tie(n.expr, n.field); }
inline auto child_fields(const Implicit_Selector_Expr& n) { return std::tie(n.field); }
inline auto child_fields(const Selector_Call_Expr& n) { return std::tie(n.expr, n.call); }
inline auto child_fields(const Index_Expr& n) { return std::tie(n.expr, n.index); }
inline auto child_fields(const Deref_Expr& n) { return std::tie(n.expr); }
inline auto child_fields(const Slice_Expr& n) { return std::tie(n.expr, n.low, n.high); }
inline auto child_fields(const Matrix_Index_Expr& n) { return std::tie(n.expr, n.row_index, n.column_index); }
inline auto child_fields(const Call_Expr& n) { return std::tie(n.expr, n.args); }
inline auto child_fields(const Field_Value& n) { return std::tie(n.field, n.value); }
inline auto child_fields(const Ternary_If_Expr& n) { return std::tie(n.x, n.cond, n.y); }
inline auto child_fields(const Ternary_When_Expr& n) { return std::tie(n.x, n.cond, n.y); }
inline auto child_fields(const Or_Else_Expr& n) { return std::tie(n.x, n.y); }
inline auto child_fields(const Or_Return_Expr& n) { return std::tie(n.expr); }
inline auto child_fields(const Or_Branch_Expr& n) { return std::tie(n.expr, n.label); }
inline auto child_fields(const Type_Assertion& n) { return std::tie(n.expr, n.type); }
inline auto child_fields(const Type_Cast& n) { return std::tie(n.type, n.expr); }
inline auto child_fields(const Auto_Cast& n) { return std::tie(n.expr); }
inline auto child_fields(const Inline_Asm_Expr& n) {
    return std::tie(n.param_types, n.return_type, n.constraints_string, n.asm_string);
}
inline auto child_fields(const Proc_Group& n) { return std::tie(n.args); }
inline auto child_fields(const Typeid_Type& n) { return std::tie(n.specialization); }
inline auto child_fields(const Helper_Type& n) { return std::tie(n.type); }
inline auto child_fields(const Distinct_Type& n) { return std::tie(n.type); }
inline auto child_fields(const Poly_Type& n) { return std::tie(n.type, n.specialization); }
inline auto child_fields(const Proc_Type& n) { return std::tie(n.params, n.results); }
inline auto child_fields(const Pointer_Type& n) { return std::tie(n.tag, n.elem); }
inline auto child_fields(const Multi_Pointer_Type& n) { return std::tie(n.elem); }
inline auto child_fields(const Array_Type& n) { return std::tie(n.tag, n.len, n.elem); }
inline auto child_fields(const Dynamic_Array_Type& n) { return std::tie(n.tag, n.elem); }
inline auto child_fields(const Struct_Type& n) {
    return std::tie(n.poly_params, n.align, n.field_align, n.where_clauses, n.fields);
}
inline auto child_fields(const Union_Type& n) { return std::tie(n.poly_params, n.align, n.where_clauses, n.variants); }
inline auto child_fields(const Enum_Type& n) { return std::tie(n.base_type, n.fields); }
inline auto child_fields(const Bit_Set_Type& n) { return std::tie(n.elem, n.underlying); }
inline auto child_fields(const Map_Type& n) { return std::tie(n.key, n.value); }
inline auto child_fields(const Relative_Type& n) { return std::tie(n.tag, n.type); }
inline auto child_fields(const Matrix_Type& n) { return std::tie(n.row_count, n.column_count, n.elem); }
inline auto child_fields(const Bit_Field_Type& n) { return std::tie(n.backing_type, n.fields); }

// Statements.
inline std::tuple<> child_fields(const Bad_Stmt&) { return {}; }
inline std::tuple<> child_fields(const Empty_Stmt&) { return {}; }
inline auto child_fields(const Expr_Stmt& n) { return std::tie(n.expr); }
inline auto child_fields(const Tag_Stmt& n) { return std::tie(n.stmt); }
inline auto child_fields(const Assign_Stmt& n) { return std::tie(n.lhs, n.rhs); }
inline auto child_fields(const Block_Stmt& n) { return std::tie(n.label, n.stmts); }
inline auto child_fields(const If_Stmt& n) { return std::tie(n.label, n.init, n.cond, n.body, n.else_stmt); }
inline auto child_fields(const When_Stmt& n) { return std::tie(n.cond, n.body, n.else_stmt); }
inline auto child_fields(const Return_Stmt& n) { return std::tie(n.results); }
inline auto child_fields(const Defer_Stmt& n) { return std::tie(n.stmt); }
inline auto child_fields(const For_Stmt& n) { return std::tie(n.label, n.init, n.cond, n.post, n.body); }
inline auto child_fields(const Range_Stmt& n) { return std::tie(n.label, n.vals, n.expr, n.body); }
inline auto child_fields(const Inline_Range_Stmt& n) { return std::tie(n.label, n.val0, n.val1, n.expr, n.body); }
inline auto child_fields(const Case_Clause& n) { return std::tie(n.list, n.body); }
inline auto child_fields(const Switch_Stmt& n) { return std::tie(n.label, n.init, n.cond, n.body); }
inline auto child_fields(const Type_Switch_Stmt& n) { return std::tie(n.label, n.tag, n.expr, n.body); }
inline auto child_fields(const Branch_Stmt& n) { return std::tie(n.label); }
inline auto child_fields(const Using_Stmt& n) { return std::tie(n.list); }

// Declarations.
inline std::tuple<> child_fields(const Bad_Decl&) { return {}; }
inline auto child_fields(const Value_Decl& n) { return std::tie(n.attributes, n.names, n.type, n.values); }
inline std::tuple<> child_fields(const Package_Decl&) { return {}; }
inline std::tuple<> child_fields(const Import_Decl&) { return {}; }
inline auto child_fields(const Foreign_Block_Decl& n) { return std::tie(n.attributes, n.foreign_library, n.body); }
inline auto child_fields(const Foreign_Import_Decl& n) { return std::tie(n.attributes, n.name); }

// Attributes and fields.
inline auto child_fields(const Attribute& n) { return std::tie(n.elems); }
inline auto child_fields(const Field& n) { return std::tie(n.names, n.type, n.default_value); }
inline auto child_fields(const Field_List& n) { return std::tie(n.list); }
inline auto child_fields(const Bit_Field_Field& n) { return std::tie(n.name, n.type, n.bit_size); }

// ---- What a child field may be ----------------------------------------------------------

/// Whether `P` points to a node or a head.
template <class P>
concept Child_Pointer = std::is_pointer_v<P> && (Node_Type<std::remove_pointer_t<P>> ||
                                                 Head_Type<std::remove_pointer_t<P>>);

namespace detail {

template <class F>
inline constexpr bool is_child_field = Child_Pointer<F>;
template <class P>
inline constexpr bool is_child_field<runtime::Slice<P>> = Child_Pointer<P>;
template <class P>
inline constexpr bool is_child_field<runtime::Dynamic_Array<P>> = Child_Pointer<P>;
template <>
inline constexpr bool is_child_field<Package_File_Map> = true;

template <class Tuple>
inline constexpr bool are_child_fields = false;
template <class... F>
inline constexpr bool are_child_fields<std::tuple<const F&...>> = (is_child_field<F> && ...);

}  // namespace detail

// Every node type names its children, and names nothing else.
#define VESK_AST_NODE(tag, Name, Head, end_node_form)                                                      \
    static_assert(detail::are_child_fields<decltype(child_fields(std::declval<const Name&>()))>,            \
                  #Name ": child_fields must name its children (pointers to nodes, or lists of them)");
#include "core/vesk/ast/node_kinds.def"

// ---- Walking the children --------------------------------------------------------------

/// Calls `visit(field)` for each child field of `n` in field order: a pointer
/// (nil for an absent child) or a list, as the node holds it.
template <Node_Type T, class V>
void for_each_child_field(const T& n, V&& visit) {
    std::apply([&visit](const auto&... field) { (visit(field), ...); }, child_fields(n));
}

namespace detail {

template <class P, class V>
void visit_heads(const P* child, V& visit) {
    if (child != nullptr) visit(static_cast<const Node*>(base_node(child)));
}
template <class P, class V>
void visit_heads(const runtime::Slice<P>& list, V& visit) {
    for (const P child : list) visit_heads(child, visit);
}
template <class P, class V>
void visit_heads(const runtime::Dynamic_Array<P>& list, V& visit) {
    for (const P child : list) visit_heads(child, visit);
}
template <class V>
void visit_heads(const Package_File_Map& files, V& visit) {
    for (const Package_File& entry : files) visit_heads(entry.file, visit);
}

}  // namespace detail

/// Calls `visit(child)` with the `Node` head of each child of the node behind
/// `n`, in field order and list by list, skipping absent children; nothing
/// for nil or for a head whose tag names no node.
template <class V>
void for_each_child(const Node* n, V&& visit) {
    if (n == nullptr) return;
    const auto each_head = [&visit](const auto& field) { detail::visit_heads(field, visit); };
    switch (n->derived.tag) {
#define VESK_AST_NODE(tag, Name, Head, end_node_form) \
    case Any_Node_Tag::Name: for_each_child_field(*n->derived.get<Name>(), each_head); return;
#include "core/vesk/ast/node_kinds.def"
        case Any_Node_Tag::None: return;
    }
}

}  // namespace vesk_ast
