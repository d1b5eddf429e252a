#pragma once
// The whole state of a parse in one plain record. It owns nothing, so the
// look-ahead can copy it whole and put the copy back by assignment, scanner
// included; the tree it builds lives in the context allocator, apart from it.

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "core/vesk/tokenizer/scanner.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_ast {
struct File;
struct Comment_Group;
struct Proc_Type;
}  // namespace vesk_ast

namespace vesk_parser {

/// Switches of a parse, fixed when the state is made.
enum class Parse_Option : uint32_t {
    /// Statements may end at a line break without a semicolon, and a line
    /// break before `{`, `where` or `else` is stepped over where a body may follow.
    Relaxed_Semicolons = 0,
};

/// 32-bit set of `Parse_Option`, bit n for value n.
struct Parse_Options {
    uint32_t bits = 0;

    constexpr Parse_Options() = default;
    constexpr Parse_Options(std::initializer_list<Parse_Option> opts) {
        for (Parse_Option o : opts) bits |= 1u << static_cast<unsigned>(o);
    }
    constexpr bool has(Parse_Option o) const { return (bits >> static_cast<unsigned>(o)) & 1u; }
    friend constexpr bool operator==(Parse_Options, Parse_Options) = default;
};

/// Everything a parse in progress knows. Made by `default_parser`; one state
/// may parse many files in turn (`parse_file` resets the per-file part).
struct Parse_State {
    /// The file being parsed; syntax errors are counted on it.
    vesk_ast::File* current_file = nullptr;
    /// The scanner over the current file's text, re-initialised per file.
    vesk_tokenizer::Scan_State scanner{};
    /// Fixed when the state is made.
    Parse_Options parse_options{};
    /// Receives warnings; may be nil.
    vesk_tokenizer::Diagnostic_Proc warning_hook = nullptr;
    /// Receives every syntax error (and, through the scanner, lexical errors); may be nil.
    vesk_tokenizer::Diagnostic_Proc error_hook = nullptr;

    /// The token consumed by the last `advance_token`.
    vesk_tokenizer::Token previous_token{};
    /// The token under examination, not yet consumed; never a comment.
    vesk_tokenizer::Token current_token{};

    /// 0 at statement level, +1 per enclosing bracket, -1 in control headers and types.
    int64_t expression_depth = 0;
    /// `..`, `..<` and `..=` act as binary operators.
    bool ranges_allowed = false;
    /// `in` and `not_in` stay binary operators while `expression_depth` is negative.
    bool in_operator_allowed = false;
    /// The body of a foreign block is being parsed.
    bool inside_foreign_block = false;
    /// An operand position may hold a type.
    bool types_allowed = false;
    /// A type is being parsed (outside the bodies of procedure literals in it):
    /// a missing operand there stands as an error node where it is missing,
    /// since skipping to the next statement would swallow the next declaration.
    bool inside_type = false;
    /// How many nested grammar procedures are active; bounded so that hostile
    /// nesting is reported instead of overflowing the stack.
    int64_t recursion_depth = 0;
    /// The nesting bound was reported since `recursion_depth` was last 0.
    bool nesting_error_reported = false;

    /// Documentation comment of the current token; cleared by every advance.
    vesk_ast::Comment_Group* preceding_comment = nullptr;
    /// Comment on the line of the previous token; cleared by every advance.
    vesk_ast::Comment_Group* trailing_comment = nullptr;

    /// The procedure whose body is being parsed; nil at file scope.
    vesk_ast::Proc_Type* enclosing_procedure = nullptr;

    /// Syntax errors reported since the state was made (never reset).
    int64_t parse_error_count = 0;
    /// How often recovery stopped again at `resync_pos`.
    int64_t resync_count = 0;
    /// Where recovery last stopped at a synchronising keyword.
    vesk_tokenizer::Pos resync_pos{};

    /// True while a look-ahead runs: comment groups met then are not recorded.
    bool lookahead_active = false;
};
static_assert(std::is_trivially_copyable_v<Parse_State>, "the look-ahead copies the state whole");

}  // namespace vesk_parser
