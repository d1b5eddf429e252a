#include "core/vesk/parser/internal/expect.h"

#include <algorithm>

#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/recovery.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_tokenizer::Pos;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;
using vesk_tokenizer::to_string;
using vesk_tokenizer::token_to_string;

Token expect_token(Parse_State& p, Token_Kind kind) {
    const Token tok = p.current_token;
    if (tok.kind != kind) error(p, tok.pos, "expected '{}', got '{}'", to_string(kind), token_to_string(tok));
    advance_token(p);
    return tok;
}

Token expect_token_after(Parse_State& p, Token_Kind kind, std::string_view context) {
    const Token tok = p.current_token;
    if (tok.kind != kind) {
        error(p, tok.pos, "expected '{}' after {}, got '{}'", to_string(kind), context, token_to_string(tok));
    }
    advance_token(p);
    return tok;
}

Token expect_operator(Parse_State& p) {
    const Token tok = p.current_token;
    const bool accepted = vesk_tokenizer::is_operator(tok.kind) || tok.kind == Token_Kind::When ||
                          tok.kind == Token_Kind::If || tok.kind == Token_Kind::Or_Else;
    if (!accepted) error(p, tok.pos, "expected an operator, got '{}'", token_to_string(tok));
    advance_token(p);
    return tok;
}

bool allow_token(Parse_State& p, Token_Kind kind) {
    if (p.current_token.kind != kind) return false;
    advance_token(p);
    return true;
}

Pos end_of_line_pos(const Parse_State& p, const Token& tok) {
    const std::string_view src = p.scanner.source;
    const auto len = static_cast<int64_t>(src.size());
    int64_t count = 0;
    if (len > 0) {
        for (int64_t i = std::clamp<int64_t>(tok.pos.offset, 0, len - 1); i < len; i += 1) {
            const char c = src[static_cast<size_t>(i)];
            if (c == '\n' || c == '\0') break;
            count += 1;
        }
    }
    Pos pos = tok.pos;
    pos.column = tok.pos.column - 1 + count;
    return pos;
}

namespace {

// A written ';' where a comma belongs is reported at the end of its line; a
// line break (automatic semicolon) is stepped over silently.
void allow_stray_semicolon(Parse_State& p) {
    const Token tok = p.current_token;
    if (allow_token(p, Token_Kind::Semicolon) && !vesk_tokenizer::is_newline(tok)) {
        error(p, end_of_line_pos(p, p.previous_token), "expected a comma, got {}", token_to_string(tok));
    }
}

// Where skipping for a closer stops: the closer, the end of the file or a written ';'.
bool stops_skip_to_closer(const Token& tok, Token_Kind close) {
    return tok.kind == close || tok.kind == Token_Kind::EOF_ || is_non_inserted_semicolon(tok);
}

// Skips up to where `stops_skip_to_closer` holds, not consuming that token.
void skip_to_closer(Parse_State& p, Token_Kind close) {
    while (!stops_skip_to_closer(p.current_token, close)) advance_token(p);
}

}  // namespace

Token expect_closing_token_of_field_list(Parse_State& p, Token_Kind close, std::string_view context) {
    const Token tok = p.current_token;
    if (allow_token(p, close)) return tok;
    allow_stray_semicolon(p);
    const Token got = expect_token_after(p, close, context);
    if (got.kind == close) return got;
    skip_to_closer(p, close);
    return p.current_token;
}

Token expect_closing_brace_of_field_list(Parse_State& p) {
    return expect_closing_token_of_field_list(p, Token_Kind::Close_Brace, "field list");
}

Token expect_closing_parentheses_of_field_list(Parse_State& p) {
    const Token tok = p.current_token;
    if (allow_token(p, Token_Kind::Close_Paren)) return tok;
    allow_stray_semicolon(p);
    // A stray token here means the list went wrong (two types without a comma,
    // say): the first is reported, the rest are skipped without more noise.
    if (!stops_skip_to_closer(p.current_token, Token_Kind::Close_Paren)) {
        expect_token_after(p, Token_Kind::Close_Paren, "parameter list");
    }
    skip_to_closer(p, Token_Kind::Close_Paren);
    return expect_token(p, Token_Kind::Close_Paren);
}

}  // namespace vesk_parser
