#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/vesk/tokenizer/token.h"

namespace vesk_tokenizer {
namespace {

using K = Token_Kind;

// Names and texts straight from the kind list, to check the table against the
// names of the kinds.
struct Kind_Entry {
    std::string_view name;
    int32_t number;
    std::string_view text;
};
constexpr Kind_Entry kind_entries[] = {
#define VESK_TOKEN(name, number, text) {#name, number, text},
#include "core/vesk/tokenizer/token_kinds.def"
#undef VESK_TOKEN
};

TEST(Tokens, MarkersAndOnlyMarkersHaveEmptyTexts) {
    ASSERT_EQ(std::size(kind_entries), 118u);
    for (const Kind_Entry& e : kind_entries) {
        const bool marker = e.name.starts_with("B_") && (e.name.ends_with("_Begin") || e.name.ends_with("_End"));
        EXPECT_EQ(to_string(static_cast<K>(e.number)).empty(), marker) << e.name;
        EXPECT_EQ(to_string(static_cast<K>(e.number)), e.text) << e.name;
    }
    EXPECT_EQ(to_string(K::EOF_), "EOF");
    EXPECT_EQ(to_string(K::Ident), "identifier");
    EXPECT_EQ(to_string(K::Imag), "imaginary");
    EXPECT_EQ(to_string(K::Bit_Field), "bit_field");
}

TEST(Tokens, ToStringOutsideTheTable) {
    EXPECT_EQ(to_string(K::COUNT), "Invalid");
    EXPECT_EQ(to_string(K::B_Custom_Keyword_Begin), "Invalid");
    EXPECT_EQ(to_string(static_cast<K>(-1)), "Invalid");
    EXPECT_EQ(to_string(static_cast<K>(120)), "Invalid");  // the custom list is empty
    EXPECT_EQ(custom_keyword_tokens.len, 0);
}

// Installs a custom keyword list for one test and puts the old one back.
struct Custom_Keywords_Guard {
    runtime::Slice<std::string_view> saved = custom_keyword_tokens;
    explicit Custom_Keywords_Guard(runtime::Slice<std::string_view> list) { custom_keyword_tokens = list; }
    ~Custom_Keywords_Guard() { custom_keyword_tokens = saved; }
    Custom_Keywords_Guard(const Custom_Keywords_Guard&) = delete;
    Custom_Keywords_Guard& operator=(const Custom_Keywords_Guard&) = delete;
};

TEST(Tokens, ToStringOfCustomKeywords) {
    std::string_view list[] = {"alpha", "beta"};
    Custom_Keywords_Guard guard({list, 2});
    EXPECT_EQ(to_string(static_cast<K>(120)), "alpha");
    EXPECT_EQ(to_string(static_cast<K>(121)), "beta");
    EXPECT_EQ(to_string(static_cast<K>(122)), "Invalid");
    // The index is taken modulo 2^16.
    EXPECT_EQ(to_string(static_cast<K>(120 + 65536)), "alpha");
    EXPECT_EQ(to_string(K::B_Custom_Keyword_Begin), "Invalid");
}

TEST(Tokens, TokenToStringAndNewline) {
    const Token written{K::Semicolon, ";", {}};
    const Token automatic{K::Semicolon, "\n", {}};
    const Token ident{K::Ident, "newline", {}};
    const Token not_semicolon{K::String, "\n", {}};
    EXPECT_FALSE(is_newline(written));
    EXPECT_TRUE(is_newline(automatic));
    EXPECT_FALSE(is_newline(not_semicolon));
    EXPECT_EQ(token_to_string(written), ";");
    EXPECT_EQ(token_to_string(automatic), "newline");
    EXPECT_EQ(token_to_string(ident), "identifier");
}

TEST(Tokens, OperatorClasses) {
    struct Case {
        K kind;
        bool op;
        bool assign;
    } cases[] = {
        {K::B_Operator_Begin, true, false}, {K::Eq, true, true},           {K::Comma, true, false},
        {K::Colon, true, false},            {K::Ellipsis, true, false},    {K::Range_Full, true, false},
        {K::B_Operator_End, true, false},   {K::If, true, false},          {K::In, true, false},
        {K::Not_In, true, false},           {K::Else, false, false},       {K::Ident, false, false},
        {K::B_Literal_End, false, false},   {K::B_Keyword_Begin, false, false},
        {K::B_Assign_Op_Begin, true, false}, {K::Add_Eq, true, true},      {K::Cmp_Or_Eq, true, true},
        {K::B_Assign_Op_End, true, false},  {K::Cmp_Eq, true, false},      {K::Not_Eq, true, false},
        {K::Increment, true, false},        {K::EOF_, false, false},       {static_cast<K>(-1), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_operator(c.kind), c.op) << static_cast<int32_t>(c.kind);
        EXPECT_EQ(is_assignment_operator(c.kind), c.assign) << static_cast<int32_t>(c.kind);
    }
}

TEST(Tokens, PositionEquality) {
    const std::string a = "a.vesk";
    const std::string a_copy = "a.vesk";
    const Pos p{a, 4, 1, 5};
    EXPECT_EQ(p, (Pos{a_copy, 4, 1, 5}));  // different storage, same text
    EXPECT_NE(p, (Pos{"b.vesk", 4, 1, 5}));
    EXPECT_NE(p, (Pos{a, 5, 1, 5}));
    EXPECT_NE(p, (Pos{a, 4, 2, 5}));
    EXPECT_NE(p, (Pos{a, 4, 1, 6}));
}

}  // namespace
}  // namespace vesk_tokenizer
