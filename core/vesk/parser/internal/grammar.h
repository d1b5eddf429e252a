#pragma once
// The expression grammar inside the parser: operands, prefix and binary
// operators by precedence, postfix forms, calls and compound literals. Every
// procedure reads and advances the state's token stream; on entry the
// current token is the first token of the construct, on return the first
// token after it. Nodes come from the context allocator.
//
// `lhs` is true while the left-hand side of a statement (or a type) is
// parsed: it keeps a "{" right after the first operand from starting a
// compound literal and leaves a postfix "++" or "--" to the statement parser.

#include <cstdint>
#include <string_view>

#include "core/runtime/slice.h"
#include "core/vesk/ast/bit_set.h"
#include "core/vesk/ast/expr.h"
#include "core/vesk/ast/stmt.h"
#include "core/vesk/parser/parse_state.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_ast {
struct Expr;
struct Stmt;
struct Decl;
struct Block_Stmt;
struct Comment_Group;
struct Import_Decl;
}  // namespace vesk_ast

namespace vesk_parser {

// ---- Operands (operand.cpp) -----------------------------------------------------

/// One operand before any postfix form: identifier, literal, "---", "context",
/// parenthesised expression, untyped brace literal, or a type expression.
/// Nil, with nothing consumed, when the current token starts no operand.
vesk_ast::Expr* parse_operand(Parse_State& p, bool lhs);

// ---- Binary expressions (binary_expr.cpp) -----------------------------------------

/// Binding level of `kind` as a binary operator, 0 (none) to 7 (tightest).
/// Ranges count only while `ranges_allowed`; `in` and `not_in` only at a
/// non-negative `expression_depth` or while `in_operator_allowed`.
int64_t token_precedence(const Parse_State& p, vesk_tokenizer::Token_Kind kind);

/// One complete expression; never nil (a `Bad_Expr` stands for what is missing).
vesk_ast::Expr* parse_expr(Parse_State& p, bool lhs);

/// Operands joined by operators of level `min_precedence` or higher, and at
/// level 1 the conditional forms and `or_else`. Never nil.
vesk_ast::Expr* parse_binary_expr(Parse_State& p, bool lhs, int64_t min_precedence);

// ---- Unary expressions (unary_expr.cpp) ---------------------------------------------

/// One operand with its prefix forms (casts, prefix operators, ".name") and
/// its postfix forms. Nil only where `parse_atom_expr` gives nil.
vesk_ast::Expr* parse_unary_expr(Parse_State& p, bool lhs);

/// `parse_unary_expr` where an operand must stand (the start of every
/// expression, and after a prefix operator): never nil. Where no operand
/// starts, it is reported ("expected an operand", with the recovery outside
/// a type) also in type position.
vesk_ast::Expr* parse_required_unary_expr(Parse_State& p, bool lhs);

// ---- Postfix expressions (postfix_expr.cpp) -----------------------------------------

/// Applies every postfix form after `operand`. A nil operand is reported as
/// "expected an operand" and replaced by a `Bad_Expr`, except while
/// `types_allowed`, when the result is nil and nothing is consumed. Outside a
/// type the report skips to the next statement first; inside one
/// (`inside_type`) the `Bad_Expr` is the result and nothing is consumed.
vesk_ast::Expr* parse_atom_expr(Parse_State& p, vesk_ast::Expr* operand, bool lhs);

// ---- Calls (calls.cpp) -----------------------------------------------------------------

/// The argument list "(...)" after `operand` (not nil): a `Call_Expr`, or a
/// `Selector_Call_Expr` around it when the callee is `x->name`.
vesk_ast::Expr* parse_call_expr(Parse_State& p, vesk_ast::Expr* operand);

// ---- Compound literals (compound_lit.cpp) -------------------------------------------

/// Whether a "{" after `expr` (parentheses looked through) starts a compound
/// literal of that type: names, selectors, calls and the array, map, matrix,
/// struct, union, enum, bit_set and bit_field types. False for nil.
bool is_literal_type(vesk_ast::Expr* expr);

/// One element value: an untyped literal at "{", else an expression in which
/// ranges are operators.
vesk_ast::Expr* parse_value(Parse_State& p);

/// The elements (`value` or `key = value`, comma-separated) up to a "}" or
/// the end of the file, which stays current.
runtime::Slice<vesk_ast::Expr*> parse_elem_list(Parse_State& p);

/// The literal "{...}" after `type` (nil for an untyped literal); the current
/// token is the "{". Always a `Comp_Lit`, except past the nesting bound.
vesk_ast::Expr* parse_literal_value(Parse_State& p, vesk_ast::Expr* type);

// ---- Field prefixes (field_prefix.cpp) ---------------------------------------------

/// Reads one prefix of a field-list entry: `Using` for "using", the flag of a
/// known "#name" directive, `Unknown` for any other "#" and the token after it
/// (both consumed), `Invalid` (nothing consumed) when no prefix starts here.
vesk_ast::Field_Flag is_token_field_prefix(Parse_State& p);

/// Reads every consecutive prefix into a set; reports unknown directives and
/// each prefix written more than once.
vesk_ast::Field_Flags parse_field_prefixes(Parse_State& p);

/// `set_flags` without the prefixes the list does not allow (each reported at
/// the current token), and without `using` when the entry declares more than
/// one name.
vesk_ast::Field_Flags check_field_flag_prefixes(Parse_State& p, int64_t name_count, vesk_ast::Field_Flags allowed_flags,
                                                vesk_ast::Field_Flags set_flags);

// ---- Field lists (field_list.cpp) ---------------------------------------------------

/// What the parameter list of a procedure type allows.
inline constexpr vesk_ast::Field_Flags Param_List_Flags{
    vesk_ast::Field_Flag::Ellipsis,   vesk_ast::Field_Flag::Using,        vesk_ast::Field_Flag::No_Alias,
    vesk_ast::Field_Flag::C_Vararg,   vesk_ast::Field_Flag::Const,        vesk_ast::Field_Flag::Any_Int,
    vesk_ast::Field_Flag::By_Ptr,     vesk_ast::Field_Flag::No_Broadcast, vesk_ast::Field_Flag::Default_Parameters,
    vesk_ast::Field_Flag::Typeid_Token};
/// What a parenthesised result list allows: a parameter list's flags but `typeid`.
inline constexpr vesk_ast::Field_Flags Result_List_Flags = Param_List_Flags - vesk_ast::Field_Flags{vesk_ast::Field_Flag::Typeid_Token};
/// What the fields of a struct allow.
inline constexpr vesk_ast::Field_Flags Struct_List_Flags{vesk_ast::Field_Flag::Using, vesk_ast::Field_Flag::Subtype,
                                                         vesk_ast::Field_Flag::Tags};
/// What the polymorphic parameters of a struct or union allow.
inline constexpr vesk_ast::Field_Flags Poly_Param_List_Flags{vesk_ast::Field_Flag::Default_Parameters,
                                                             vesk_ast::Field_Flag::Typeid_Token};
static_assert(Param_List_Flags.bits == 0x66fc && Result_List_Flags.bits == 0x26fc);
static_assert(Struct_List_Flags.bits == 0x1108 && Poly_Param_List_Flags.bits == 0x6000);

/// One entry of a field list's first run, read before it is known whether
/// the entries are names or types.
struct Prefixed_Expr {
    vesk_ast::Expr* parsed_expr = nullptr;  ///< as `parse_var_type` read it
    vesk_ast::Field_Flags prefixes{};       ///< the prefixes written before it
};

/// A field list and the number of names its entries declare.
struct Field_List_Result {
    vesk_ast::Field_List* list = nullptr;
    int64_t name_count = 0;  ///< 0 for a list of bare types
};

/// The entries of a list whose opener the caller consumed, up to the `follow`
/// token (not consumed): bare types, or names with a type and/or a default
/// value. `allowed_flags` says which prefixes, variadic types, tags, defaults
/// and `typeid` forms the list takes.
Field_List_Result parse_field_list(Parse_State& p, vesk_tokenizer::Token_Kind follow, vesk_ast::Field_Flags allowed_flags);

/// The type of an entry: with `Ellipsis` a variadic "..T", with
/// `Typeid_Token` "typeid" and "typeid/T", otherwise a type. Never nil.
vesk_ast::Expr* parse_var_type(Parse_State& p, vesk_ast::Field_Flags flags);

/// The names of a first run that turned out to be named; entries that are not
/// identifiers are reported and replaced by an empty identifier over them.
runtime::Slice<vesk_ast::Expr*> convert_to_ident_list(Parse_State& p, runtime::Slice<Prefixed_Expr> list,
                                                      bool allow_poly_names);

/// Whether the names of an entry are polymorphic ("$T"); a mixture is
/// reported once and counts as polymorphic.
bool check_procedure_name_list(Parse_State& p, runtime::Slice<vesk_ast::Expr*> names);

/// A field of `names`, `type` and `default_value` (each may be empty or nil),
/// spanning the first of them to the last.
vesk_ast::Field* new_ast_field(runtime::Slice<vesk_ast::Expr*> names, vesk_ast::Expr* type,
                               vesk_ast::Expr* default_value);

// ---- Procedure signatures and tags (proc_type.cpp) ----------------------------------

/// The results of a signature: nil when none are written.
struct Proc_Results {
    vesk_ast::Field_List* results = nullptr;
    bool diverging = false;  ///< written "-> !"
};

/// The signature after `tok`, the consumed "proc": calling convention,
/// parameters and results. Its tags are left to the caller.
vesk_ast::Proc_Type* parse_proc_type(Parse_State& p, vesk_tokenizer::Token tok);

/// The convention named by a string literal's text (quotes kept); none for
/// an empty literal.
vesk_ast::Proc_Calling_Convention string_to_calling_convention(std::string_view text);

/// The results after "->": "!", a parenthesised list, or one type.
Proc_Results parse_results(Parse_State& p);

/// The "#name" tags after a signature.
vesk_ast::Proc_Tags parse_proc_tags(Parse_State& p);

/// The operand after an inlining request `tok` ("inline", "no_inline", or the
/// name after "#" of "force_inline" / "force_no_inline"), which must be a
/// procedure literal or a call; anything else becomes a `Bad_Expr`.
vesk_ast::Expr* parse_inlining_operand(Parse_State& p, bool lhs, vesk_tokenizer::Token tok);

// ---- Procedure literals and groups (proc_lit.cpp) -----------------------------------

/// The operand after "proc", "inline" or "no_inline": a procedure group, type
/// or literal, or an inlined literal or call. Never nil.
vesk_ast::Expr* parse_proc_operand(Parse_State& p, bool lhs);

// ---- when and if statements (conditional_stmt.cpp) ----------------------------------

/// "when cond body [else ...]" from its `when`; a `when` may stand at file
/// scope, so its braced branches are not reported there. Chains of
/// "else when" are parsed in a loop, not by recursion.
vesk_ast::Stmt* parse_when_stmt(Parse_State& p);

/// "if [init;] cond body [else ...]" from its `if`; `in` is an operator in
/// the header. Chains of "else if" are parsed in a loop, not by recursion.
vesk_ast::Stmt* parse_if_stmt(Parse_State& p);

/// The expression a header statement stands for: the expression of an
/// `Expr_Stmt`, nil for nil; anything else is reported ("expected `expected`,
/// found a simple statement") and replaced by a `Bad_Expr` over the current token.
vesk_ast::Expr* convert_stmt_to_expr(Parse_State& p, vesk_ast::Stmt* stmt, std::string_view expected);

/// Consumes the ";" that ends a header's init statement and says whether
/// there was one. Before a "{" only a written ";" counts, so a header at the
/// end of a line with its "{" on the next is a condition, not an init.
bool parse_control_statement_semicolon_separator(Parse_State& p);

// ---- for and switch statements (loop_stmt.cpp, switch_stmt.cpp) ---------------------

/// Every `for` form from its `for`: a `For_Stmt` (none, a condition, or
/// init; cond; post) or a `Range_Stmt` (`for [vals] in expr`).
vesk_ast::Stmt* parse_for_stmt(Parse_State& p);

/// "for [val0[, val1]] in expr body" introduced by `introducer` (the consumed
/// `inline`, or the word "unroll" of its directive); the current token is the
/// `for`. An `Inline_Range_Stmt`, or a `Bad_Stmt` when the loop names neither
/// one nor two values.
vesk_ast::Stmt* parse_unrolled_for_loop(Parse_State& p, vesk_tokenizer::Token introducer);

/// A `switch` from its keyword: a `Switch_Stmt`, or a `Type_Switch_Stmt` when
/// its header is an `in` clause. The body holds only case clauses.
vesk_ast::Stmt* parse_switch_stmt(Parse_State& p);

/// "case list: stmts" (an empty list for the default clause). In a type
/// switch, ranges and `in` are not operators in the list.
vesk_ast::Case_Clause* parse_case_clause(Parse_State& p, bool in_type_switch);

// ---- Types and bodies (type.cpp, body.cpp) ------------------------------------------

/// An operand and its postfix forms where a type may stand (`types_allowed`
/// and `inside_type` set, `expression_depth` -1, so no compound literal
/// follows). Nil, with nothing consumed or reported, when no operand starts here.
vesk_ast::Expr* parse_type_or_ident(Parse_State& p);

/// A type; never nil. Where none starts, "expected a type" is reported and a
/// `Bad_Expr` over the current token, which stays current, stands for it.
vesk_ast::Expr* parse_type(Parse_State& p);

/// A braced statement list "{...}" at statement level (`expression_depth` 0
/// inside, whatever it is outside).
vesk_ast::Block_Stmt* parse_body(Parse_State& p);

/// The single statement after "do" as a `Block_Stmt` marked `uses_do` and
/// spanning the statement; a block given here is reported and returned as is.
vesk_ast::Stmt* convert_stmt_to_body(Parse_State& p, vesk_ast::Stmt* stmt);

// ---- Expression lists and simple statements (simple_stmt.cpp) -----------------------

/// What a simple statement may be beyond an assignment, a declaration or an
/// expression statement.
enum class Stmt_Allow_Flag : uint8_t {
    In = 0,     ///< `names in expr`, the clause of a for-in or type-switch header
    Label = 1,  ///< `label: stmt` for a block, `if`, `for` or `switch`
};
/// 8-bit set of `Stmt_Allow_Flag`: {`Label`} from the statement dispatcher,
/// {`In`} for the first statement of a `for` or `switch` header, {} otherwise.
using Stmt_Allow_Set = vesk_ast::Bit_Set<Stmt_Allow_Flag, uint8_t>;

/// One or more comma-separated expressions, each `parse_expr(p, lhs)`.
runtime::Slice<vesk_ast::Expr*> parse_expr_list(Parse_State& p, bool lhs);

/// `parse_expr_list` of a left-hand side.
runtime::Slice<vesk_ast::Expr*> parse_lhs_expr_list(Parse_State& p);

/// `parse_expr_list` of a right-hand side.
runtime::Slice<vesk_ast::Expr*> parse_rhs_expr_list(Parse_State& p);

/// The statement that starts with an expression list, decided by the token
/// after it: an assignment, an `in` clause, a labelled statement, a value
/// declaration (after ":") or an expression statement. Never consumes the
/// statement's terminating semicolon (a declaration at statement depth does).
vesk_ast::Stmt* parse_simple_stmt(Parse_State& p, Stmt_Allow_Set allow);

// ---- Value declarations (value_decl.cpp) --------------------------------------------

/// The rest of `names : [type] [= or : values]` after its first ":", ended by
/// its semicolon at statement depth; `docs` is the comment before the names.
/// A `Value_Decl`, or a `Bad_Decl` for a variable with neither type nor value.
vesk_ast::Decl* parse_value_decl(Parse_State& p, runtime::Slice<vesk_ast::Expr*> names, vesk_ast::Comment_Group* docs);

// ---- Import declarations (import_decl.cpp) ------------------------------------------

/// Which import the dispatcher hands over: `import` or `using import`.
enum class Import_Decl_Kind : uint8_t {
    Standard = 0,
    Using = 1,
};

/// `import [name] "path"` and its semicolon, from the `import` token on. At
/// file scope it is recorded in the file's `imports`; inside a procedure it is
/// reported and only returned.
vesk_ast::Import_Decl* parse_import_decl(Parse_State& p, Import_Decl_Kind kind);

// ---- Attributes and foreign declarations (attributes.cpp) ---------------------------

/// An attribute after its consumed `tok` ("@"), with its brackets `open` and
/// `close`, and the declaration it applies to, which it returns; `docs` is the
/// comment before the "@".
vesk_ast::Stmt* parse_attribute(Parse_State& p, vesk_tokenizer::Token tok, vesk_tokenizer::Token_Kind open,
                                vesk_tokenizer::Token_Kind close, vesk_ast::Comment_Group* docs);

/// A foreign block or foreign import, from the `foreign` token on; a
/// `Bad_Decl` over the keyword when neither follows it.
vesk_ast::Stmt* parse_foreign_decl(Parse_State& p);

/// A foreign block after its consumed `tok` ("foreign"): an optional library
/// name and the declarations between braces, parsed as a foreign block's.
vesk_ast::Foreign_Block_Decl* parse_foreign_block(Parse_State& p, vesk_tokenizer::Token tok);

/// One statement inside a foreign block: returned when it is a value
/// declaration or a `when` statement, nil otherwise (reported unless it is an
/// empty or failed statement).
vesk_ast::Stmt* parse_foreign_block_decl(Parse_State& p);

// ---- Compound types (compound_types.cpp) --------------------------------------------

/// The operand at "struct", "union", "enum", "bit_set" or "bit_field": the
/// type node of that keyword, never nil (nil only at any other token).
vesk_ast::Expr* parse_compound_type_operand(Parse_State& p);

// ---- Operand directives and inline assembly (directives.cpp) -------------------------

/// The operand at "#" or "asm": a directive node, a call on one, the type or
/// expression a directive marks, a `Tag_Expr` for any other name, or an
/// `Inline_Asm_Expr`. Never nil (nil only at any other token).
vesk_ast::Expr* parse_directive_operand(Parse_State& p, bool lhs);

}  // namespace vesk_parser
