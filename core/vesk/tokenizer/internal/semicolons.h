#pragma once
// Automatic semicolons: a line end after a token that can end a statement
// becomes a semicolon. One table says, for each kind, what it does to the
// scanner's `semicolon_pending` flag.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/vesk/tokenizer/scanner.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_tokenizer {

/// The characters of an automatic semicolon's fixed text "\n": one object for
/// both paths, so that their tokens are the same view.
inline constexpr char AUTO_SEMICOLON_CHARS[] = "\n";

/// The fixed text of an automatic semicolon.
inline std::string_view auto_semicolon_text() { return std::string_view(AUTO_SEMICOLON_CHARS, 1); }

/// The flag after a token of kind k when it was `pending` before:
/// `PENDING_AFTER[pending][k]`. Rows of 128, so that indexing is a shift;
/// kinds from `COUNT` on (custom keywords among them) clear it.
constexpr std::array<std::array<bool, 128>, 2> make_pending_after() {
    using K = Token_Kind;
    std::array<std::array<bool, 128>, 2> t{};
    for (K k : {K::Ident, K::Integer, K::Float, K::Imag, K::Rune, K::String, K::Pointer, K::Question,
                K::Increment, K::Decrement, K::Undef, K::Close_Paren, K::Close_Bracket, K::Close_Brace,
                K::Typeid, K::Break, K::Continue, K::Fallthrough, K::Return, K::Context, K::Or_Return,
                K::Or_Break, K::Or_Continue}) {
        t[0][static_cast<size_t>(k)] = true;  // they set it
        t[1][static_cast<size_t>(k)] = true;
    }
    for (K k : {K::Invalid, K::Comment}) t[1][static_cast<size_t>(k)] = true;  // they keep it
    return t;
}
/// The semicolon rules of every kind.
inline constexpr std::array<std::array<bool, 128>, 2> PENDING_AFTER = make_pending_after();

/// Applies the rule of `kind` to `s.semicolon_pending`.
inline void update_semicolon_pending(Scan_State& s, Token_Kind kind) {
    const auto k = static_cast<size_t>(kind);
    s.semicolon_pending = k < PENDING_AFTER[0].size() && PENDING_AFTER[s.semicolon_pending][k];
}

}  // namespace vesk_tokenizer
