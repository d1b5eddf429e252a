#pragma once
// The parser's view of the token stream: a current and a previous token, with
// every comment taken out of the stream and gathered into comment groups that
// are recorded in the file and offered as the documentation comment of the
// next token or the trailing comment of the previous line. The grammar reads
// tokens only through these procedures.

#include <cstdint>

#include "core/vesk/parser/parse_state.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_parser {

/// The position just after `tok`: block comments follow their newlines, every
/// other token ends on its own line; a token with empty text ends where it starts.
vesk_tokenizer::Pos end_pos(const vesk_tokenizer::Token& tok);

/// Scans one token into `current_token`, comments included; false at the end of file.
bool next_token0(Parse_State& p);

/// Consumes the current token and moves to the next non-comment token,
/// gathering the comments in between. Returns the consumed token.
vesk_tokenizer::Token advance_token(Parse_State& p);

/// One consumed comment and the line its comment run reaches (see `consume_comment`).
struct Consumed_Comment {
    vesk_tokenizer::Token comment{};
    int64_t end_line = 0;
};

/// Consumes the current token, which must be a comment. The end line is its
/// start line, plus the newlines of a block comment, plus one when the next
/// token starts on a later line.
Consumed_Comment consume_comment(Parse_State& p);

/// A comment group made by `consume_comment_group` (nil during a look-ahead)
/// and the end line of its last comment.
struct Consumed_Comment_Group {
    vesk_ast::Comment_Group* group = nullptr;
    int64_t end_line = 0;
};

/// Consumes a run of comments, each starting at most `n` (0 or 1) lines after
/// the end line of the one before, and records it as a group in the file.
Consumed_Comment_Group consume_comment_group(Parse_State& p, int64_t n);

/// Gathers the comments in front of the current token and sets
/// `trailing_comment` and `preceding_comment`; `prev` is the token consumed just before.
void consume_comment_groups(Parse_State& p, const vesk_tokenizer::Token& prev);

/// The token `lookahead` + 1 places ahead, leaving no trace in the state:
/// no comment group is recorded and no lexical error is reported.
vesk_tokenizer::Token peek_token(Parse_State& p, int64_t lookahead = 0);

/// Whether the token `lookahead` + 1 places ahead has `kind`; leaves no trace.
bool peek_token_kind(Parse_State& p, vesk_tokenizer::Token_Kind kind, int64_t lookahead = 0);

/// Consumes the current token when it is an automatic semicolon.
bool skip_possible_newline(Parse_State& p);

/// With `Relaxed_Semicolons`: consumes an automatic semicolon that stands
/// before a `{`, `where` or `else` on the next line.
bool skip_possible_newline_for_literal(Parse_State& p);

}  // namespace vesk_parser
