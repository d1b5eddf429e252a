#pragma once
// A bound on how deeply the grammar procedures may nest. Every procedure that
// can recurse into itself through the grammar holds a `Nesting_Guard`; past
// the bound it reports once and skips the rest of the nested text, so input
// such as a hundred thousand "(" ends in a syntax error, not a stack overflow.

#include <cstdint>

#include "core/vesk/parser/parse_state.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_ast {
struct Expr;
}  // namespace vesk_ast

namespace vesk_parser {

/// Deepest `recursion_depth` a parse accepts. One parenthesis level takes
/// three steps (expression, unary expression, operand), so 200 levels of
/// parentheses fit, far more than any program writes. A thousand steps took
/// under 1 MiB of stack in an optimised build and 2 to 4 MiB with the address
/// sanitizer; worker threads have at least 8 MiB.
inline constexpr int64_t MAX_RECURSION_DEPTH = 600;

/// Counts one level of `recursion_depth` for the guard's lifetime.
class [[nodiscard]] Nesting_Guard {
public:
    explicit Nesting_Guard(Parse_State& p) : p_(p) { p_.recursion_depth += 1; }
    ~Nesting_Guard() {
        p_.recursion_depth -= 1;
        if (p_.recursion_depth == 0) p_.nesting_error_reported = false;
    }
    Nesting_Guard(const Nesting_Guard&) = delete;
    Nesting_Guard& operator=(const Nesting_Guard&) = delete;

    /// Whether this level is beyond `MAX_RECURSION_DEPTH`.
    bool too_deep() const { return p_.recursion_depth > MAX_RECURSION_DEPTH; }

private:
    Parse_State& p_;
};

/// How a token changes the bracket depth of skipped text: +1 for "(", "[" and
/// "{", -1 for their closers, 0 for anything else.
inline int64_t bracket_delta(vesk_tokenizer::Token_Kind kind) {
    using K = vesk_tokenizer::Token_Kind;
    switch (kind) {
        case K::Open_Paren:
        case K::Open_Bracket:
        case K::Open_Brace:
            return 1;
        case K::Close_Paren:
        case K::Close_Bracket:
        case K::Close_Brace:
            return -1;
        default:
            return 0;
    }
}

/// Reports "expression is nested too deeply" at the current token (once until
/// the nesting unwinds to the outermost level: the levels beside the first
/// one found too deep are skipped silently) and skips up
/// to the end of the nested text: the end of file, or a ")", "]", "}", ",",
/// ";", ":" or "else" outside the brackets and conditionals skipped here (so
/// the enclosing constructs find their closers). Returns a `Bad_Expr` over the skipped
/// tokens (zero width at the current token when nothing was skipped).
vesk_ast::Expr* skip_too_deep_expr(Parse_State& p);

}  // namespace vesk_parser
