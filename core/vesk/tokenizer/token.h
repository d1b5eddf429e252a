#pragma once
// The vocabulary of Vesk: source positions, tokens, the token kinds with their
// display texts, and the small predicates the parser uses to classify and name
// tokens. Nothing here allocates or keeps state.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/runtime/slice.h"

namespace vesk_tokenizer {

/// A position in a source text. `file` is a view of the scanner's
/// `source_path`; line counts from 1 (0 only in an empty source) and column
/// counts bytes from 1.
struct Pos {
    std::string_view file;
    int64_t offset = 0;
    int64_t line = 0;
    int64_t column = 0;

    /// Equal when the file texts match byte for byte and the numbers match
    /// (the parser's error recovery compares positions this way).
    friend bool operator==(const Pos&, const Pos&) = default;
};

/// The kinds of token, in their fixed order (values 0 to 119). The range
/// markers B_..._Begin/_End bracket literals, operators (with the nested
/// assignment-operator and comparison ranges) and keywords. `COUNT` is the
/// number of kinds with a display text; custom keyword i has the value
/// `B_Custom_Keyword_Begin` + 1 + i. The end-of-file kind is spelled `EOF_`
/// (`EOF` is a macro of the C library); its display text is "EOF".
enum class Token_Kind : int32_t {
#define VESK_TOKEN(name, number, text) name,
#include "core/vesk/tokenizer/token_kinds.def"
#undef VESK_TOKEN
    COUNT,
    B_Custom_Keyword_Begin,
};

#define VESK_TOKEN(name, number, text) \
    static_assert(static_cast<int32_t>(Token_Kind::name) == (number), "token kind " #name " out of place");
#include "core/vesk/tokenizer/token_kinds.def"
#undef VESK_TOKEN
static_assert(static_cast<int32_t>(Token_Kind::COUNT) == 118);
static_assert(static_cast<int32_t>(Token_Kind::B_Custom_Keyword_Begin) == 119);

/// Number of kinds that have an entry in `tokens`.
inline constexpr size_t TOKEN_KIND_COUNT = static_cast<size_t>(Token_Kind::COUNT);

/// Display text of every kind below `COUNT`, indexed by kind (markers have the
/// empty text). The parser indexes it directly to name a token in a message.
inline constexpr std::string_view tokens[TOKEN_KIND_COUNT] = {
#define VESK_TOKEN(name, number, text) text,
#include "core/vesk/tokenizer/token_kinds.def"
#undef VESK_TOKEN
};

/// One token: its kind, its characters (a view into the source text, never a
/// copy; an automatic semicolon has the fixed text "\n", end of file the empty
/// text) and the position of its first byte.
struct Token {
    Token_Kind kind = Token_Kind::Invalid;
    std::string_view text;
    Pos pos;
};

/// Additional keywords, kind `B_Custom_Keyword_Begin` + 1 + i for entry i.
/// Empty in this system; the scanner and `to_string` only read it.
extern runtime::Slice<std::string_view> custom_keyword_tokens;

/// True for a semicolon that was inserted automatically (text "\n") at a line
/// end or the end of the input; a written ";" is not a newline.
bool is_newline(const Token& tok);

/// Display text of a kind: its `tokens` entry, a custom keyword, or "Invalid"
/// for values that name neither.
std::string_view to_string(Token_Kind kind);

/// How parser messages name a token: "newline" for an automatic semicolon,
/// otherwise `to_string` of its kind.
std::string_view token_to_string(const Token& tok);

/// True for the operator range (markers included) and the keywords `in`,
/// `not_in` and `if`, which the parser treats as operators.
bool is_operator(Token_Kind kind);

/// True for `=` and the compound assignments `+=` to `||=`.
bool is_assignment_operator(Token_Kind kind);

}  // namespace vesk_tokenizer
