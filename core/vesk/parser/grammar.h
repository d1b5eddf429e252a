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

#include "core/runtime/slice.h"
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

// ---- Postfix expressions (postfix_expr.cpp) -----------------------------------------

/// Applies every postfix form after `operand`. A nil operand is reported as
/// "expected an operand" and replaced by a `Bad_Expr`, except while
/// `types_allowed`, when the result is nil and nothing is consumed.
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

// ---- Types and bodies (type.cpp, body.cpp) ------------------------------------------

/// An operand and its postfix forms where a type may stand (`types_allowed`
/// set, `expression_depth` -1, so no compound literal follows). Nil, with
/// nothing consumed or reported, when no operand starts here.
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

// ---- Forms of the grammar not parsed yet (pending_grammar.cpp) ----------------------

/// The operand after "proc", "inline" or "no_inline".
vesk_ast::Expr* parse_proc_operand(Parse_State& p, bool lhs);

/// The operand after "struct", "union", "enum", "bit_set" or "bit_field".
vesk_ast::Expr* parse_compound_type_operand(Parse_State& p);

/// The operand after "#" or "asm".
vesk_ast::Expr* parse_directive_operand(Parse_State& p, bool lhs);

}  // namespace vesk_parser
