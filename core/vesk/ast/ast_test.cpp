#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstring>
#include <string>
#include <string_view>

#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"
#include "core/vesk/ast/ast.h"

namespace vesk_ast {
namespace {

// Tag numbers that other tools rely on, spot-checked from the tree format.
static_assert(static_cast<uint64_t>(node_tag_of<Package>) == 1);
static_assert(static_cast<uint64_t>(node_tag_of<Comment_Group>) == 3);
static_assert(static_cast<uint64_t>(node_tag_of<Ident>) == 5 && static_cast<uint64_t>(expr_tag_of<Ident>) == 2);
static_assert(static_cast<uint64_t>(node_tag_of<Paren_Expr>) == 16);
static_assert(static_cast<uint64_t>(node_tag_of<Bit_Field_Type>) == 52 &&
              static_cast<uint64_t>(expr_tag_of<Bit_Field_Type>) == 49);
static_assert(static_cast<uint64_t>(node_tag_of<Bad_Stmt>) == 53 && static_cast<uint64_t>(stmt_tag_of<Bad_Stmt>) == 1);
static_assert(static_cast<uint64_t>(node_tag_of<Value_Decl>) == 72 &&
              static_cast<uint64_t>(stmt_tag_of<Value_Decl>) == 20);
static_assert(static_cast<uint64_t>(stmt_tag_of<Foreign_Import_Decl>) == 24);
static_assert(static_cast<uint64_t>(node_tag_of<Field>) == 78);
static_assert(static_cast<uint64_t>(node_tag_of<Bit_Field_Field>) == 80);
static_assert(std::is_same_v<Node_Type_Of<Any_Node_Tag::Call_Expr>::type, Call_Expr>);

// Storage widths that the tree's layout fixes.
static_assert(sizeof(Any_Node) == 16 && sizeof(Any_Expr) == 16 && sizeof(Any_Stmt) == 16);
static_assert(sizeof(Node_State_Flags) == 1 && sizeof(Field_Flags) == 2 && sizeof(Proc_Tags) == 4);
static_assert(sizeof(Node_State_Flag) == 8 && sizeof(Field_Flag) == 8 && sizeof(Proc_Tag) == 8 &&
              sizeof(Package_Kind) == 8);
static_assert(sizeof(Proc_Inlining) == 4 && sizeof(Proc_Calling_Convention_Extra) == 4);
static_assert(sizeof(Union_Type_Kind) == 1 && sizeof(Inline_Asm_Dialect) == 1);
static_assert(static_cast<int>(Union_Type_Kind::shared_nil) == 3 && static_cast<int>(Inline_Asm_Dialect::Intel) == 2 &&
              static_cast<int>(Proc_Inlining::No_Inline) == 2 && static_cast<int>(Package_Kind::Init) == 2 &&
              static_cast<int>(Proc_Tag::Optional_Allocator_Error) == 3 &&
              static_cast<int>(Node_State_Flag::No_Bounds_Check) == 1);

// Each kind of node is found only through its own tag.
TEST(Unions, EmptyAndMismatchedTagsGiveNoNode) {
    Any_Node none_node{};
    Any_Expr none_expr{};
    Any_Stmt none_stmt{};
    EXPECT_FALSE(none_node);
    EXPECT_FALSE(none_expr);
    EXPECT_FALSE(none_stmt);
    EXPECT_EQ(none_node.ptr, nullptr);
    EXPECT_EQ(none_node.get<Ident>(), nullptr);
    EXPECT_EQ(none_expr.get<Bad_Expr>(), nullptr);  // tag 1 in the expression union must not match tag 0
    EXPECT_EQ(none_stmt.get<Bad_Stmt>(), nullptr);

    // Zero bytes, as in a freshly allocated node, mean "no node" too.
    Any_Expr zeroed;
    std::memset(static_cast<void*>(&zeroed), 0xFF, sizeof zeroed);
    std::memset(static_cast<void*>(&zeroed), 0, sizeof zeroed);
    EXPECT_EQ(zeroed.tag, Any_Expr_Tag::None);
    EXPECT_EQ(zeroed.get<Ident>(), nullptr);

    Ident ident{};
    Any_Node n{&ident, Any_Node_Tag::Ident};
    EXPECT_TRUE(n);
    EXPECT_EQ(n.get<Ident>(), &ident);
    EXPECT_EQ(n.get<Implicit>(), nullptr);
    EXPECT_EQ(n.get<File>(), nullptr);

    Value_Decl decl{};
    Any_Stmt s{&decl, Any_Stmt_Tag::Value_Decl};
    EXPECT_EQ(s.get<Value_Decl>(), &decl);
    EXPECT_EQ(s.get<Package_Decl>(), nullptr);
    EXPECT_EQ(s.get<Bad_Stmt>(), nullptr);
}

TEST(Unions, DowncastFromHeads) {
    Paren_Expr paren{};
    paren.node.expr_base.derived = {&paren, Any_Node_Tag::Paren_Expr};
    paren.node.derived_expr = {&paren, Any_Expr_Tag::Paren_Expr};
    Expr* e = &paren.node;
    EXPECT_EQ(as<Paren_Expr>(e), &paren);
    EXPECT_EQ(as<Ident>(e), nullptr);
    EXPECT_EQ(as<Paren_Expr>(base_node(e)), &paren);
    EXPECT_EQ(as<Paren_Expr>(static_cast<Expr*>(nullptr)), nullptr);
    EXPECT_EQ(base_node(static_cast<Paren_Expr*>(nullptr)), nullptr);
    EXPECT_EQ(expr_of(&paren), e);

    Import_Decl imp{};
    imp.node.decl_base.stmt_base.derived = {&imp, Any_Node_Tag::Import_Decl};
    imp.node.decl_base.derived_stmt = {&imp, Any_Stmt_Tag::Import_Decl};
    Stmt* s = stmt_of(&imp);
    EXPECT_EQ(s, &imp.node.decl_base);
    EXPECT_EQ(as<Import_Decl>(s), &imp);
    EXPECT_EQ(as<Import_Decl>(&imp.node), &imp);
    EXPECT_EQ(as<Value_Decl>(&imp.node), nullptr);
    EXPECT_EQ(base_node(&imp), &imp.node.decl_base.stmt_base);
    EXPECT_EQ(as<Import_Decl>(base_node(&imp)), &imp);
}

TEST(Flags, FieldFlagTextsInFlagOrder) {
    const std::string_view expected[] = {
        "", "", "..", "using", "#no_alias", "#c_vararg", "#const", "#any_int", "#subtype", "#by_ptr",
        "#no_broadcast", "results", "field tag", "default parameters", "typeid",
    };
    ASSERT_EQ(field_flag_strings.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(field_flag_strings[i], expected[i]) << "flag " << i;
    EXPECT_EQ(field_flag_strings[static_cast<size_t>(Field_Flag::Tags)], "field tag");
    EXPECT_EQ(field_flag_strings[static_cast<size_t>(Field_Flag::By_Ptr)], "#by_ptr");
    EXPECT_EQ(field_flag_strings[static_cast<size_t>(Field_Flag::Typeid_Token)], "typeid");
}

TEST(Flags, HashFlagTableOrderAndAgreement) {
    const std::string_view names[] = {"no_alias", "c_vararg", "const", "any_int", "subtype", "by_ptr", "no_broadcast"};
    const Field_Flag flags[] = {Field_Flag::No_Alias, Field_Flag::C_Vararg, Field_Flag::Const, Field_Flag::Any_Int,
                                Field_Flag::Subtype,  Field_Flag::By_Ptr,   Field_Flag::No_Broadcast};
    ASSERT_EQ(field_hash_flag_strings.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(field_hash_flag_strings[i].name, names[i]) << i;
        EXPECT_EQ(field_hash_flag_strings[i].flag, flags[i]) << i;
        // A directive's message text is its name after '#'.
        EXPECT_EQ(field_flag_strings[static_cast<size_t>(field_hash_flag_strings[i].flag)],
                  "#" + std::string(field_hash_flag_strings[i].name))
            << i;
    }
}

TEST(Flags, BitSetOperations) {
    Field_Flags none;
    EXPECT_TRUE(none.empty());
    Field_Flags set{Field_Flag::Using, Field_Flag::Typeid_Token};
    EXPECT_EQ(set.bits, (1u << 3) | (1u << 14));
    EXPECT_TRUE(set.has(Field_Flag::Typeid_Token));
    EXPECT_FALSE(set.has(Field_Flag::Ellipsis));

    const Field_Flags allowed{Field_Flag::Ellipsis, Field_Flag::Using, Field_Flag::C_Vararg};
    EXPECT_EQ(set - allowed, Field_Flags{Field_Flag::Typeid_Token});
    EXPECT_EQ(set & allowed, Field_Flags{Field_Flag::Using});
    EXPECT_FALSE(is_subset(set, allowed));
    EXPECT_TRUE(is_subset(Field_Flags{Field_Flag::Using}, allowed));
    EXPECT_EQ((set | allowed).bits, (1u << 2) | (1u << 3) | (1u << 5) | (1u << 14));
    set.excl(Field_Flag::Typeid_Token);
    set.incl(Field_Flag::Using);
    EXPECT_EQ(set, Field_Flags{Field_Flag::Using});

    Node_State_Flags state;
    state.incl(Node_State_Flag::No_Bounds_Check);
    EXPECT_EQ(state.bits, 2u);
    Proc_Tags tags{Proc_Tag::Optional_Allocator_Error};
    EXPECT_EQ(tags.bits, 8u);
}

TEST(Calling_Convention, TagSelectsTheMember) {
    Proc_Calling_Convention none{};
    EXPECT_EQ(none.tag, Proc_Calling_Convention_Tag::None);
    EXPECT_EQ(none.get_string(), nullptr);
    EXPECT_EQ(none.get_extra(), nullptr);

    Proc_Calling_Convention c = calling_convention_string("\"c\"");
    if (const std::string_view* name = c.get_string()) {
        EXPECT_EQ(*name, "\"c\"");
    } else {
        ADD_FAILURE() << "no string member";
    }
    EXPECT_EQ(c.get_extra(), nullptr);

    Proc_Calling_Convention extra = calling_convention_extra(Proc_Calling_Convention_Extra::Foreign_Block_Default);
    EXPECT_EQ(extra.get_string(), nullptr);
    if (const Proc_Calling_Convention_Extra* e = extra.get_extra()) {
        EXPECT_EQ(*e, Proc_Calling_Convention_Extra::Foreign_Block_Default);
    } else {
        ADD_FAILURE() << "no extra member";
    }
}

// The file map draws on the context allocator; an arena releases it in bulk.
class Package_Files : public ::testing::Test {
protected:
    void SetUp() override {
        runtime::arena_init(arena_, runtime::heap_allocator(), 4096);
        ctx_ = runtime::context();
        ctx_.allocator = runtime::arena_allocator(arena_);
    }
    void TearDown() override { runtime::arena_destroy(arena_); }

    runtime::Arena arena_{};
    runtime::Context ctx_{};
};

TEST_F(Package_Files, KeptInPathOrderWithLookupAndReplace) {
    runtime::Context_Guard guard(ctx_);
    Package pkg{};
    File files[5]{};
    const std::string_view paths[] = {"/d/main.vesk", "/d/b.vesk", "/d/z.vesk", "/d/a.vesk", "/d/b_2.vesk"};
    for (int i = 0; i < 5; ++i) {
        files[i].fullpath = paths[i];
        ASSERT_EQ(insert_file(pkg.files, files[i].fullpath, &files[i]), runtime::Allocator_Error::None);
    }
    ASSERT_EQ(pkg.files.len(), 5);
    const std::string_view sorted[] = {"/d/a.vesk", "/d/b.vesk", "/d/b_2.vesk", "/d/main.vesk", "/d/z.vesk"};
    int i = 0;
    for (const Package_File& entry : pkg.files) {
        EXPECT_EQ(entry.fullpath, sorted[i]);
        ASSERT_NE(entry.file, nullptr);
        EXPECT_EQ(entry.file->fullpath, sorted[i]);
        ++i;
    }
    for (int k = 0; k < 5; ++k) EXPECT_EQ(find_file(pkg.files, paths[k]), &files[k]) << paths[k];
    EXPECT_EQ(find_file(pkg.files, "/d/c.vesk"), nullptr);
    EXPECT_EQ(find_file(pkg.files, "/d/b"), nullptr);
    EXPECT_EQ(find_file(pkg.files, ""), nullptr);

    // An equal key replaces the entry instead of adding a second one.
    File again{};
    std::string key = "/d/b.vesk";  // a different copy of the same text
    ASSERT_EQ(insert_file(pkg.files, key, &again), runtime::Allocator_Error::None);
    EXPECT_EQ(pkg.files.len(), 5);
    EXPECT_EQ(find_file(pkg.files, "/d/b.vesk"), &again);
}

TEST_F(Package_Files, EmptyMapFindsNothing) {
    Package pkg{};
    EXPECT_EQ(pkg.files.len(), 0);
    EXPECT_EQ(find_file(pkg.files, "/d/a.vesk"), nullptr);
    EXPECT_EQ(pkg.files.begin(), pkg.files.end());
}

TEST_F(Package_Files, GrowsPastItsFirstCapacity) {
    runtime::Context_Guard guard(ctx_);
    Package pkg{};
    // Insert in descending order so that every insertion shifts the whole array.
    std::string names[40];
    File files[40]{};
    for (int i = 39; i >= 0; --i) {
        names[i] = fmt::format("/p/f{:02}.vesk", i);
        ASSERT_EQ(insert_file(pkg.files, names[i], &files[i]), runtime::Allocator_Error::None);
    }
    ASSERT_EQ(pkg.files.len(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(pkg.files.entries[i].fullpath, names[i]);
        EXPECT_EQ(pkg.files.entries[i].file, &files[i]);
        EXPECT_EQ(find_file(pkg.files, names[i]), &files[i]);
    }
}

}  // namespace
}  // namespace vesk_ast
