#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/runtime/context.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"

namespace vesk_ast {
namespace {

using runtime::Allocator;
using runtime::Allocator_Error;
using runtime::Allocator_Mode;
using runtime::Allocator_Result;
using runtime::Source_Code_Location;

// ---- Test allocator ---------------------------------------------------------------

/// Serves zeroed requests with zeros and non-zeroed ones with a 0xA5 pattern,
/// and records every allocation request, so a test can tell which mode a
/// constructor asked for and whether anything left the pattern behind.
struct Recording_Allocator {
    struct Request {
        Allocator_Mode mode;
        int64_t size;
        int64_t alignment;
        Source_Code_Location location;
    };
    static constexpr unsigned char PATTERN = 0xA5;

    std::vector<Request> requests;
    std::vector<void*> blocks;

    Recording_Allocator() = default;
    Recording_Allocator(const Recording_Allocator&) = delete;
    Recording_Allocator& operator=(const Recording_Allocator&) = delete;
    ~Recording_Allocator() { free_all(); }

    Allocator allocator() { return {&proc, this}; }

    void free_all() {
        for (void* p : blocks) std::free(p);
        blocks.clear();
    }

    static Allocator_Result proc(void* data, Allocator_Mode mode, int64_t size, int64_t alignment, void* old,
                                 int64_t old_size, Source_Code_Location location) {
        auto* self = static_cast<Recording_Allocator*>(data);
        switch (mode) {
            case Allocator_Mode::Alloc:
            case Allocator_Mode::Alloc_Non_Zeroed: {
                self->requests.push_back({mode, size, alignment, location});
                const size_t align = alignment < 16 ? 16 : static_cast<size_t>(alignment);
                const size_t rounded = (static_cast<size_t>(size) + align - 1) / align * align;
                void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded);
                if (p == nullptr) return {nullptr, 0, Allocator_Error::Out_Of_Memory};
                std::memset(p, mode == Allocator_Mode::Alloc ? 0 : PATTERN, static_cast<size_t>(size));
                self->blocks.push_back(p);
                return {p, size, Allocator_Error::None};
            }
            case Allocator_Mode::Free: return {};  // everything goes at once in free_all
            case Allocator_Mode::Free_All: self->free_all(); return {};
            case Allocator_Mode::Resize:
            case Allocator_Mode::Resize_Non_Zeroed:
                return runtime::default_resize_align(self->allocator(), old, old_size, size, alignment,
                                                     mode == Allocator_Mode::Resize, location);
            default: return {nullptr, 0, Allocator_Error::Mode_Not_Implemented};
        }
    }
};

/// Installs a recording allocator as the context allocator for each test.
class Recording_Test : public ::testing::Test {
protected:
    Recording_Test() : ctx_(with_allocator(rec.allocator())), guard_(ctx_) {}

    static runtime::Context with_allocator(Allocator a) {
        runtime::Context c = runtime::context();
        c.allocator = a;
        return c;
    }

    Recording_Allocator rec;

private:
    runtime::Context ctx_;
    runtime::Context_Guard guard_;
};

TEST_F(Recording_Test, AllocatorTellsTheModesApart) {
    // The probe itself: a non-zeroed request shows the pattern, a zeroed one does not.
    auto* raw = static_cast<unsigned char*>(runtime::mem_alloc_non_zeroed(runtime::context().allocator, 24).memory);
    auto* zeroed = static_cast<unsigned char*>(runtime::mem_alloc(runtime::context().allocator, 24).memory);
    ASSERT_NE(raw, nullptr);
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(raw[i], Recording_Allocator::PATTERN);
        EXPECT_EQ(zeroed[i], 0);
    }
    ASSERT_EQ(rec.requests.size(), 2u);
    EXPECT_EQ(rec.requests[0].mode, Allocator_Mode::Alloc_Non_Zeroed);
    EXPECT_EQ(rec.requests[1].mode, Allocator_Mode::Alloc);
}

// ---- Every node type -----------------------------------------------------------------

template <size_t... I>
auto all_node_types(std::index_sequence<I...>)
    -> ::testing::Types<typename Node_Type_Of<static_cast<Any_Node_Tag>(I + 1)>::type...>;
using All_Node_Types = decltype(all_node_types(std::make_index_sequence<NODE_TYPE_COUNT>{}));

template <class T>
constexpr const char* node_type_name = nullptr;
#define VESK_AST_NODE(tag, Name, Head, end_node_form) \
    template <>                                       \
    constexpr const char* node_type_name<Name> = #Name;
#include "core/vesk/ast/node_kinds.def"

struct Node_Type_Names {
    template <class T>
    static std::string GetName(int) {
        return node_type_name<T>;
    }
};

template <class H>
constexpr Head_Kind head_kind_of_field() {
    if constexpr (std::is_same_v<H, Expr>) return Head_Kind::Expr;
    else if constexpr (std::is_same_v<H, Stmt>) return Head_Kind::Stmt;
    else if constexpr (std::is_same_v<H, Decl>) return Head_Kind::Decl;
    else return Head_Kind::Node;
}

// The head a tag calls for: expressions and statements each in their own
// range of tags, the declarations at the end of the statements' range.
constexpr Head_Kind expected_head_kind(uint64_t tag) {
    if (tag > EXPR_TAG_OFFSET && tag <= EXPR_TAG_OFFSET + EXPR_TYPE_COUNT) return Head_Kind::Expr;
    if (tag > STMT_TAG_OFFSET && tag <= STMT_TAG_OFFSET + STMT_TYPE_COUNT) {
        return tag >= static_cast<uint64_t>(node_tag_of<Bad_Decl>) ? Head_Kind::Decl : Head_Kind::Stmt;
    }
    return Head_Kind::Node;
}

template <class T>
class Every_Node : public Recording_Test {};
TYPED_TEST_SUITE(Every_Node, All_Node_Types, Node_Type_Names);

TYPED_TEST(Every_Node, ConstructedZeroedWithItsTagsAndSelfReferences) {
    using T = TypeParam;
    using H = decltype(T::node);
    const std::string path = "core/demo/main.vesk";
    const vesk_tokenizer::Pos start{path, 10, 2, 3};
    const vesk_tokenizer::Pos end{path, 17, 2, 10};

    T* n = new_from_positions<T>(start, end);
    ASSERT_NE(n, nullptr);

    // One zeroed request of the node's own size and alignment, from the constructor.
    ASSERT_EQ(this->rec.requests.size(), 1u);
    const auto req = this->rec.requests[0];
    EXPECT_EQ(req.mode, Allocator_Mode::Alloc);
    EXPECT_EQ(req.size, static_cast<int64_t>(sizeof(T)));
    EXPECT_EQ(req.alignment, 8);
    EXPECT_STREQ(req.location.procedure, "new_from_positions");
    EXPECT_TRUE(std::string_view(req.location.file_path).ends_with("new_node.h")) << req.location.file_path;

    // Every node allocation carries the same location, whatever the type.
    new_from_positions<Ident>(start, end);
    ASSERT_EQ(this->rec.requests.size(), 2u);
    EXPECT_STREQ(this->rec.requests[1].location.file_path, req.location.file_path);
    EXPECT_EQ(this->rec.requests[1].location.line, req.location.line);
    EXPECT_EQ(this->rec.requests[1].location.column, req.location.column);

    // Head: positions copied (the file view, not the text), no state flags.
    const Node* head = base_node(n);
    EXPECT_EQ(static_cast<const void*>(head), static_cast<const void*>(n));
    EXPECT_EQ(head->pos, start);
    EXPECT_EQ(head->end, end);
    EXPECT_EQ(head->pos.file.data(), path.data());
    EXPECT_TRUE(head->state_flags.empty());

    // Self-reference with the node's own tag.
    const uint64_t tag = Node_Traits<T>::listed_tag;
    EXPECT_EQ(static_cast<uint64_t>(head->derived.tag), tag);
    EXPECT_EQ(head->derived.ptr, static_cast<void*>(n));
    EXPECT_EQ(head->derived.template get<T>(), n);
    EXPECT_EQ(as<T>(head), n);

    // The head its tag range calls for, with the second self-reference when it has one.
    EXPECT_EQ(head_kind_of_field<H>(), expected_head_kind(tag));
    if constexpr (std::is_same_v<H, Expr>) {
        EXPECT_EQ(static_cast<uint64_t>(n->node.derived_expr.tag), tag - EXPR_TAG_OFFSET);
        EXPECT_EQ(n->node.derived_expr.ptr, static_cast<void*>(n));
        EXPECT_EQ(as<T>(&n->node), n);
    } else if constexpr (std::is_same_v<H, Stmt>) {
        EXPECT_EQ(static_cast<uint64_t>(n->node.derived_stmt.tag), tag - STMT_TAG_OFFSET);
        EXPECT_EQ(n->node.derived_stmt.ptr, static_cast<void*>(n));
        EXPECT_EQ(as<T>(&n->node), n);
    } else if constexpr (std::is_same_v<H, Decl>) {
        EXPECT_EQ(static_cast<uint64_t>(n->node.decl_base.derived_stmt.tag), tag - STMT_TAG_OFFSET);
        EXPECT_EQ(n->node.decl_base.derived_stmt.ptr, static_cast<void*>(n));
        EXPECT_EQ(as<T>(&n->node), n);
        EXPECT_EQ(as<T>(&n->node.decl_base), n);
    }

    // Every byte after the head is zero: nil, empty, false, first enumerator, tag 0.
    const auto* bytes = reinterpret_cast<const unsigned char*>(n);
    for (size_t i = sizeof(H); i < sizeof(T); ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i << " of " << sizeof(T);
}

// ---- End-node form ---------------------------------------------------------------------

// The 33 types whose builders take their end from another node.
using End_Node_Types = ::testing::Types<
    Bad_Expr, Ellipsis, Unary_Expr, Selector_Expr, Implicit_Selector_Expr, Selector_Call_Expr, Field_Value,
    Type_Assertion, Type_Cast, Auto_Cast, Helper_Type, Distinct_Type, Poly_Type, Pointer_Type, Multi_Pointer_Type,
    Array_Type, Dynamic_Array_Type, Map_Type, Relative_Type, Matrix_Type, Expr_Stmt, Assign_Stmt, Block_Stmt,
    Defer_Stmt, For_Stmt, Range_Stmt, Inline_Range_Stmt, Switch_Stmt, Type_Switch_Stmt, Branch_Stmt, Using_Stmt,
    Foreign_Block_Decl, Bit_Field_Field>;

template <class T>
concept Has_End_Node_Constructor = requires(const vesk_tokenizer::Pos& p, const Node* n) {
    new_from_pos_and_end_node<T>(p, n);
};

template <class T, class... Ts>
constexpr bool in_types(::testing::Types<Ts...>*) {
    return (std::is_same_v<T, Ts> || ...);
}

template <size_t... I>
constexpr bool end_node_form_exactly_for_listed(std::index_sequence<I...>) {
    return ((Has_End_Node_Constructor<typename Node_Type_Of<static_cast<Any_Node_Tag>(I + 1)>::type> ==
             in_types<typename Node_Type_Of<static_cast<Any_Node_Tag>(I + 1)>::type>(
                 static_cast<End_Node_Types*>(nullptr))) &&
            ...);
}
static_assert(end_node_form_exactly_for_listed(std::make_index_sequence<NODE_TYPE_COUNT>{}),
              "the end-node constructor must exist for exactly the listed types");
static_assert(!Has_End_Node_Constructor<Ident> && !Has_End_Node_Constructor<Binary_Expr> &&
              !Has_End_Node_Constructor<Value_Decl> && Has_End_Node_Constructor<Bit_Field_Field>);

template <class T>
class End_Node_Form : public Recording_Test {};
TYPED_TEST_SUITE(End_Node_Form, End_Node_Types, Node_Type_Names);

TYPED_TEST(End_Node_Form, EndsWhereTheEndNodeEnds) {
    using T = TypeParam;
    const vesk_tokenizer::Pos start{"f.vesk", 4, 1, 5};
    const vesk_tokenizer::Pos last_start{"f.vesk", 20, 1, 21};
    const vesk_tokenizer::Pos last_end{"f.vesk", 25, 1, 26};
    Ident* last = new_from_positions<Ident>(last_start, last_end);

    T* n = new_from_pos_and_end_node<T>(start, &last->node);
    EXPECT_EQ(base_node(n)->pos, start);
    EXPECT_EQ(base_node(n)->end, last_end);  // the end node's end, not its start
    EXPECT_EQ(base_node(n)->derived.template get<T>(), n);

    // A nil end node gives a node of zero width.
    T* bare = new_from_pos_and_end_node<T>(start, nullptr);
    EXPECT_EQ(base_node(bare)->pos, start);
    EXPECT_EQ(base_node(bare)->end, start);
    T* bare_expr = new_from_pos_and_end_node<T>(start, static_cast<Expr*>(nullptr));
    EXPECT_EQ(base_node(bare_expr)->end, start);
    EXPECT_EQ(base_node(bare_expr)->derived.template get<T>(), bare_expr);

    for (const auto& req : this->rec.requests) EXPECT_EQ(req.mode, Allocator_Mode::Alloc);
}

TEST_F(Recording_Test, EndNodeFromEveryKindOfHead) {
    const vesk_tokenizer::Pos start{"f.vesk", 0, 1, 1};
    const vesk_tokenizer::Pos a{"f.vesk", 3, 1, 4};
    const vesk_tokenizer::Pos b{"f.vesk", 9, 1, 10};

    auto* stmt = new_from_positions<Expr_Stmt>(a, b);
    EXPECT_EQ(new_from_pos_and_end_node<Block_Stmt>(start, &stmt->node)->node.stmt_base.end, b);
    EXPECT_EQ(new_from_pos_and_end_node<Defer_Stmt>(start, stmt)->node.stmt_base.end, b);

    auto* decl = new_from_positions<Value_Decl>(a, b);
    EXPECT_EQ(new_from_pos_and_end_node<Block_Stmt>(start, &decl->node)->node.stmt_base.end, b);
    EXPECT_EQ(new_from_pos_and_end_node<Block_Stmt>(start, stmt_of(decl))->node.stmt_base.end, b);

    auto* field = new_from_positions<Field>(a, b);
    EXPECT_EQ(new_from_pos_and_end_node<Bit_Field_Field>(start, &field->node)->node.end, b);
    EXPECT_EQ(new_from_pos_and_end_node<Bit_Field_Field>(start, field)->node.end, b);

    EXPECT_EQ(new_from_pos_and_end_node<Foreign_Block_Decl>(start, static_cast<Stmt*>(nullptr))
                  ->node.decl_base.stmt_base.end,
              start);
    EXPECT_EQ(new_from_pos_and_end_node<Using_Stmt>(start, static_cast<Value_Decl*>(nullptr))->node.stmt_base.end,
              start);
}

// ---- Allocation failure --------------------------------------------------------------

Allocator_Result refusing_proc(void*, Allocator_Mode, int64_t, int64_t, void*, int64_t, Source_Code_Location) {
    return {nullptr, 0, Allocator_Error::Out_Of_Memory};
}

// Builds a node with an allocator that refuses everything.
void construct_without_memory() {
    runtime::Context c = runtime::context();
    c.allocator = Allocator{&refusing_proc, nullptr};
    runtime::Context_Guard guard(c);
    Ident* id = new_from_positions<Ident>({}, {});
    id->name = "never reached";
}

TEST(Node_Allocation, FailureStopsWithAMessage) {
    EXPECT_DEATH(construct_without_memory(),
                 "Runtime assertion: Error allocating memory for a syntax-tree node of [0-9]+ bytes: Out_Of_Memory");
}

}  // namespace
}  // namespace vesk_ast
