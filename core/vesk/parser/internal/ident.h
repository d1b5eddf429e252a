#pragma once
// Identifiers: the blank identifier "_", and parsing one identifier or a
// comma-separated list of them.

#include <string_view>

#include "core/runtime/slice.h"
#include "core/vesk/parser/parse_state.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_ast {
struct Node;
struct Expr;
struct Ident;
}  // namespace vesk_ast

namespace vesk_parser {

/// Exactly "_" (byte for byte).
bool is_blank_ident_string(std::string_view name);

/// An identifier token whose text is "_".
bool is_blank_ident_token(const vesk_tokenizer::Token& tok);

/// An identifier named "_"; also true for every node that is not an identifier.
bool is_blank_ident_node(const vesk_ast::Node* node);

/// A new identifier "_" of zero width at `pos`.
vesk_ast::Ident* new_blank_ident(Parse_State& p, const vesk_tokenizer::Pos& pos);

/// Parses one identifier; in place of anything else it reports the missing
/// identifier, consumes that token and returns "_" spanning it. Never nil.
vesk_ast::Ident* parse_ident(Parse_State& p);

/// Parses `name {, name}` (at least one). With `allow_poly_names`, a name may
/// be written `$name` and becomes a polymorphic type over that identifier.
runtime::Slice<vesk_ast::Expr*> parse_ident_list(Parse_State& p, bool allow_poly_names);

}  // namespace vesk_parser
