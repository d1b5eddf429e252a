#pragma once
// Operators and punctuation by longest match, from the texts of the kind
// table: every prefix of an operator is one too, so the second and third
// characters are looked up in tables instead of branched on. Characters after
// the first are reduced to a few classes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/vesk/tokenizer/token.h"

namespace vesk_tokenizer {

/// The characters that may follow the first of an operator ('0' stands for
/// every digit); class i + 1 is the character at i, class 0 all others.
inline constexpr std::string_view OPERATOR_FOLLOWERS = "=+->%&~|<.*/!0";

/// Builds `FOLLOWER_CLASSES`.
constexpr std::array<uint8_t, 256> make_follower_classes() {
    std::array<uint8_t, 256> t{};
    for (size_t i = 0; i < OPERATOR_FOLLOWERS.size(); i++) t[static_cast<uint8_t>(OPERATOR_FOLLOWERS[i])] = static_cast<uint8_t>(i + 1);
    for (int c = '1'; c <= '9'; c++) t[static_cast<size_t>(c)] = t['0'];
    return t;
}
/// The class of every byte as a follower.
inline constexpr std::array<uint8_t, 256> FOLLOWER_CLASSES = make_follower_classes();
/// The number of follower classes, rounded up.
inline constexpr size_t FOLLOWER_COUNT = 16;
static_assert(OPERATOR_FOLLOWERS.size() < FOLLOWER_COUNT);

/// A second character that makes the token something else than an operator:
/// a comment ("//", "/*", "#!") or a number (".5").
inline constexpr int8_t NOT_AN_OPERATOR = -1;

/// The kinds of the operators of one, two and three characters. A kind of 0
/// in `one` marks a character that starts no operator, in `two` and `three`
/// a follower that makes no longer operator.
struct Operator_Tables {
    std::array<int8_t, 128> one{};                                 ///< first character -> kind
    std::array<std::array<int8_t, FOLLOWER_COUNT>, 128> two{};    ///< first, class of second -> kind
    std::array<std::array<int8_t, FOLLOWER_COUNT>, 128> three{};  ///< kind of two, class of third -> kind
};

/// The follower class of a character.
constexpr uint8_t follower(char c) { return FOLLOWER_CLASSES[static_cast<uint8_t>(c)]; }

/// Builds `OPERATOR_TABLES` from the operator texts of the kind table.
constexpr Operator_Tables make_operator_tables() {
    using K = Token_Kind;
    Operator_Tables t{};
    // Every operator and punctuation text of the kind table, by its characters.
    for (int32_t k = static_cast<int32_t>(K::B_Operator_Begin) + 1; k < static_cast<int32_t>(K::B_Operator_End); k++) {
        const std::string_view text = tokens[k];
        if (text.empty()) continue;  // nested range markers
        const auto first = static_cast<size_t>(text[0]);
        if (text.size() == 1) {
            t.one[first] = static_cast<int8_t>(k);
        } else if (text.size() == 2) {
            t.two[first][follower(text[1])] = static_cast<int8_t>(k);
        }
    }
    for (int32_t k = static_cast<int32_t>(K::B_Operator_Begin) + 1; k < static_cast<int32_t>(K::B_Operator_End); k++) {
        const std::string_view text = tokens[k];
        if (text.size() != 3) continue;
        const int8_t prefix = t.two[static_cast<size_t>(text[0])][follower(text[1])];
        t.three[static_cast<size_t>(prefix)][follower(text[2])] = static_cast<int8_t>(k);
    }
    t.one['\n'] = static_cast<int8_t>(K::Semicolon);  // only met while a semicolon is pending
    t.two['/'][follower('/')] = NOT_AN_OPERATOR;
    t.two['/'][follower('*')] = NOT_AN_OPERATOR;
    t.two['#'][follower('!')] = NOT_AN_OPERATOR;
    t.two['.'][follower('0')] = NOT_AN_OPERATOR;
    return t;
}
/// The operator tables.
inline constexpr Operator_Tables OPERATOR_TABLES = make_operator_tables();
static_assert(static_cast<int32_t>(Token_Kind::B_Operator_End) < 128, "operator kinds are stored in int8_t");

/// True when every prefix of every operator is an operator too, which the
/// longest match by tables needs.
constexpr bool prefixes_are_operators() {
    for (int32_t k = static_cast<int32_t>(Token_Kind::B_Operator_Begin) + 1; k < static_cast<int32_t>(Token_Kind::B_Operator_End); k++) {
        const std::string_view text = tokens[k];
        if (text.size() >= 2 && OPERATOR_TABLES.one[static_cast<size_t>(text[0])] <= 0) return false;
        if (text.size() == 3 && OPERATOR_TABLES.two[static_cast<size_t>(text[0])][follower(text[1])] <= 0) return false;
        if (text.size() > 3) return false;
    }
    return true;
}
static_assert(prefixes_are_operators(), "an operator whose prefix is no operator");

}  // namespace vesk_tokenizer
