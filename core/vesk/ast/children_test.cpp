#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/runtime/context.h"
#include "core/vesk/ast/arena_test_support.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/children.h"
#include "core/vesk/ast/new_node.h"

namespace vesk_ast {
namespace {

/// Small trees built by hand, and the heads a walk hands out for them.
class Children : public test::Arena_Test {
protected:
    static Ident* ident(std::string_view name) {
        Ident* id = new_from_positions<Ident>({}, {});
        id->name = name;
        return id;
    }

    template <class T>
    static runtime::Dynamic_Array<T> array(std::initializer_list<T> items) {
        runtime::Dynamic_Array<T> a = runtime::make_dynamic_array<T>(0, runtime::context().allocator).value;
        for (T item : items) EXPECT_EQ(runtime::append(a, item), runtime::Allocator_Error::None);
        return a;
    }

    template <class T>
    static runtime::Slice<T> list(std::initializer_list<T> items) {
        return array(items).slice();
    }

    /// The heads `for_each_child` hands out for `n`, in order.
    static std::vector<const Node*> heads_of(const Node* n) {
        std::vector<const Node*> heads;
        for_each_child(n, [&heads](const Node* child) { heads.push_back(child); });
        return heads;
    }
};

TEST_F(Children, ListsFlattenedInFieldOrderAbsentChildrenSkipped) {
    Ident* callee = ident("f");
    Ident* a = ident("a");
    Ident* b = ident("b");
    auto* call = new_from_positions<Call_Expr>({}, {});
    call->expr = &callee->node;
    call->args = list<Expr*>({&a->node, nullptr, &b->node});
    EXPECT_EQ(heads_of(base_node(call)), (std::vector<const Node*>{base_node(callee), base_node(a), base_node(b)}));

    // Absent children leave no gap: `low` is nil here.
    auto* slice = new_from_positions<Slice_Expr>({}, {});
    slice->expr = &a->node;
    slice->high = &b->node;
    EXPECT_EQ(heads_of(base_node(slice)), (std::vector<const Node*>{base_node(a), base_node(b)}));

    // Leaves, nil and a head whose tag names no node have no children.
    EXPECT_TRUE(heads_of(base_node(a)).empty());
    EXPECT_TRUE(heads_of(nullptr).empty());
    Node untagged{};
    EXPECT_TRUE(heads_of(&untagged).empty());
}

TEST_F(Children, EveryKindOfHeadGivesItsNodeHead) {
    // A declaration whose children have a plain head (attribute), an
    // expression head (names, values) and none at all (no type).
    auto* attribute = new_from_positions<Attribute>({}, {});
    Ident* name = ident("x");
    Ident* value = ident("y");
    auto* decl = new_from_positions<Value_Decl>({}, {});
    decl->attributes = array<Attribute*>({attribute});
    decl->names = list<Expr*>({&name->node});
    decl->values = list<Expr*>({&value->node});

    // A statement holding a statement, a declaration and an expression.
    auto* init = new_from_positions<Expr_Stmt>({}, {});
    auto* body = new_from_positions<Block_Stmt>({}, {});
    body->stmts = list<Stmt*>({&decl->node.decl_base});
    auto* if_stmt = new_from_positions<If_Stmt>({}, {});
    if_stmt->init = &init->node;
    if_stmt->cond = &name->node;
    if_stmt->body = &body->node;

    const std::vector<const Node*> decl_heads = heads_of(base_node(decl));
    EXPECT_EQ(decl_heads, (std::vector<const Node*>{&attribute->node, &name->node.expr_base, &value->node.expr_base}));
    EXPECT_EQ(heads_of(base_node(if_stmt)),
              (std::vector<const Node*>{&init->node.stmt_base, &name->node.expr_base, &body->node.stmt_base}));
    EXPECT_EQ(heads_of(base_node(body)), (std::vector<const Node*>{&decl->node.decl_base.stmt_base}));

    // Each head handed out is the whole child: its tag leads back to the node.
    EXPECT_EQ(as<Attribute>(decl_heads[0]), attribute);
    EXPECT_EQ(as<Ident>(decl_heads[1]), name);
}

TEST_F(Children, FileReachesEachOfItsNodesOnce) {
    auto* group = new_from_positions<Comment_Group>({}, {});
    auto* package_decl = new_from_positions<Package_Decl>({}, {});
    package_decl->docs = group;
    auto* import = new_from_positions<Import_Decl>({}, {});
    auto* stmt = new_from_positions<Expr_Stmt>({}, {});

    Package package{};
    auto* file = new_from_positions<File>({}, {});
    file->pkg = &package;
    file->docs = group;
    file->pkg_decl = package_decl;
    file->decls = array<Stmt*>({&import->node.decl_base, &stmt->node});
    file->imports = array<Import_Decl*>({import});
    file->comments = array<Comment_Group*>({group});

    // The package clause, the statements, then the comment groups; the
    // documentation, the owning package and the import index refer to these.
    EXPECT_EQ(heads_of(base_node(file)),
              (std::vector<const Node*>{base_node(package_decl), base_node(import), base_node(stmt), &group->node}));
    EXPECT_TRUE(heads_of(base_node(package_decl)).empty());
}

TEST_F(Children, PackageGivesItsFilesInPathOrder) {
    auto* package = new_from_positions<Package>({}, {});
    auto* second = new_from_positions<File>({}, {});
    auto* first = new_from_positions<File>({}, {});
    second->fullpath = "/p/b.vesk";
    first->fullpath = "/p/a.vesk";
    ASSERT_EQ(insert_file(package->files, second->fullpath, second), runtime::Allocator_Error::None);
    ASSERT_EQ(insert_file(package->files, first->fullpath, first), runtime::Allocator_Error::None);
    EXPECT_EQ(heads_of(base_node(package)), (std::vector<const Node*>{base_node(first), base_node(second)}));
}

TEST_F(Children, FieldsAsTheNodeHoldsThem) {
    // Pointers come as they are, nil included; lists come whole.
    Ident* label = ident("outer");
    Ident* value = ident("v");
    auto* body = new_from_positions<Block_Stmt>({}, {});
    auto* range = new_from_positions<Range_Stmt>({}, {});
    range->label = &label->node;
    range->vals = list<Expr*>({&value->node});
    range->body = &body->node;

    std::vector<std::string> seen;
    for_each_child_field(*range, [&seen](const auto& field) {
        using F = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<F, runtime::Slice<Expr*>>) {
            seen.push_back("list of " + std::to_string(field.len));
        } else if constexpr (std::is_same_v<F, Expr*>) {
            const Ident* id = as<Ident>(field);
            seen.push_back(id == nullptr ? "nil" : std::string(id->name));
        } else {
            static_assert(std::is_same_v<F, Stmt*>);
            seen.push_back(field == nullptr ? "nil" : "stmt");
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "list of 1", "nil", "stmt"}));
}

TEST_F(Children, MethodCallReceiverStandsTwice) {
    // "obj->m()": the receiver is the selector call's `expr` and its call's callee.
    Ident* obj = ident("obj");
    auto* selector = new_from_positions<Selector_Expr>({}, {});
    selector->expr = &obj->node;
    selector->field = ident("m");
    auto* call = new_from_positions<Call_Expr>({}, {});
    call->expr = &selector->node;
    auto* method_call = new_from_positions<Selector_Call_Expr>({}, {});
    method_call->expr = &selector->node;
    method_call->call = call;

    EXPECT_EQ(heads_of(base_node(method_call)), (std::vector<const Node*>{base_node(selector), base_node(call)}));
    EXPECT_EQ(heads_of(base_node(call)), (std::vector<const Node*>{base_node(selector)}));
}

}  // namespace
}  // namespace vesk_ast
