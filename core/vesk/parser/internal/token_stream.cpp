#include "core/vesk/parser/internal/token_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <string_view>

#include "core/runtime/context.h"
#include "core/runtime/slice.h"
#include "core/runtime/temp_arena.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/state_guards.h"

namespace vesk_parser {

using vesk_tokenizer::Pos;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

bool is_block_comment(const Token& tok) {
    return tok.kind == Token_Kind::Comment && tok.text.starts_with("/*");
}

int64_t count_newlines(std::string_view text) {
    return static_cast<int64_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

Pos end_pos(const Token& tok) {
    Pos pos = tok.pos;
    pos.offset += static_cast<int64_t>(tok.text.size());
    if (is_block_comment(tok)) {
        for (char c : tok.text) {
            if (c == '\n') {
                pos.line += 1;
                pos.column = 1;
            } else {
                pos.column += 1;
            }
        }
    } else {
        pos.column += static_cast<int64_t>(tok.text.size());
    }
    return pos;
}

bool next_token0(Parse_State& p) {
    // The scanner builds the token in place: an assignment would go through a
    // temporary, and copying it right after its fields were stored stalls.
    static_assert(std::is_trivially_destructible_v<Token>);
    ::new (static_cast<void*>(&p.current_token)) Token(vesk_tokenizer::scan(p.scanner));
    return p.current_token.kind != Token_Kind::EOF_;
}

Token advance_token(Parse_State& p) {
    p.preceding_comment = nullptr;
    p.trailing_comment = nullptr;
    p.previous_token = p.current_token;
    // Gathering comments never touches `previous_token`, so it serves as `prev`.
    if (next_token0(p)) consume_comment_groups(p, p.previous_token);
    return p.previous_token;
}

Consumed_Comment consume_comment(Parse_State& p) {
    runtime::ensure(p.current_token.kind == Token_Kind::Comment, "consume_comment: the current token is not a comment");
    Consumed_Comment result{p.current_token, p.current_token.pos.line};
    if (is_block_comment(result.comment)) result.end_line += count_newlines(result.comment.text);
    next_token0(p);
    if (p.current_token.pos.line > result.comment.pos.line) result.end_line += 1;
    return result;
}

Consumed_Comment_Group consume_comment_group(Parse_State& p, int64_t n) {
    Consumed_Comment_Group result{nullptr, p.current_token.pos.line};

    // A look-ahead only steps over the comments: nothing it finds is kept, so
    // it allocates nothing either.
    if (p.lookahead_active) {
        while (p.current_token.kind == Token_Kind::Comment && p.current_token.pos.line <= result.end_line + n) {
            result.end_line = consume_comment(p).end_line;
        }
        return result;
    }

    // Gather the run in scratch memory, then keep it in storage of its exact size.
    Scratch_Scope scratch;
    runtime::Dynamic_Array<Token> list;
    list.allocator = runtime::temp_allocator();
    while (p.current_token.kind == Token_Kind::Comment && p.current_token.pos.line <= result.end_line + n) {
        Consumed_Comment c = consume_comment(p);
        must_allocate(runtime::append(list, c.comment), "comment group: out of scratch memory");
        result.end_line = c.end_line;
    }
    if (list.empty()) return result;

    const runtime::With_Error<runtime::Slice<Token>> made = runtime::make_slice<Token>(list.len, runtime::context().allocator);
    must_allocate(made.error, "comment group: out of memory");
    const runtime::Slice<Token> tokens = made.value;
    std::memcpy(static_cast<void*>(tokens.data), list.data, static_cast<size_t>(list.len) * sizeof(Token));

    auto* group = vesk_ast::new_from_positions<vesk_ast::Comment_Group>(tokens[0].pos, end_pos(tokens[tokens.len - 1]));
    group->list = tokens;
    if (p.current_file != nullptr) {
        must_allocate(runtime::append(p.current_file->comments, group), "comment group: out of memory");
    }
    result.group = group;
    return result;
}

void consume_comment_groups(Parse_State& p, const Token& prev) {
    if (p.current_token.kind != Token_Kind::Comment) return;

    vesk_ast::Comment_Group* comment = nullptr;
    if (p.current_token.pos.line == prev.pos.line) {
        // A comment on the line of the previous token trails it, unless the
        // next token follows on the comment's own last line.
        Consumed_Comment_Group same_line = consume_comment_group(p, 0);
        comment = same_line.group;
        if (p.current_token.pos.line != same_line.end_line || p.current_token.kind == Token_Kind::EOF_) {
            p.trailing_comment = comment;
        }
    }

    int64_t end_line = -1;
    while (p.current_token.kind == Token_Kind::Comment) {
        Consumed_Comment_Group g = consume_comment_group(p, 1);
        comment = g.group;
        end_line = g.end_line;
    }

    // The last group documents the next token when at most one blank line
    // separates them.
    if (end_line + 1 >= p.current_token.pos.line || end_line == -1) p.preceding_comment = comment;

    runtime::ensure(p.current_token.kind != Token_Kind::Comment,
                    "consume_comment_groups: a comment is still the current token");
}

Token peek_token(Parse_State& p, int64_t lookahead) {
    Lookahead_Guard ahead(p);
    for (int64_t i = 0; i <= lookahead; i += 1) advance_token(p);
    return p.current_token;
}

bool peek_token_kind(Parse_State& p, Token_Kind kind, int64_t lookahead) {
    return peek_token(p, lookahead).kind == kind;
}

bool skip_possible_newline(Parse_State& p) {
    if (!vesk_tokenizer::is_newline(p.current_token)) return false;
    advance_token(p);
    return true;
}

bool skip_possible_newline_for_literal(Parse_State& p) {
    if (!p.parse_options.has(Parse_Option::Relaxed_Semicolons)) return false;
    if (!vesk_tokenizer::is_newline(p.current_token)) return false;
    const Token next = peek_token(p);
    const bool opens = next.kind == Token_Kind::Open_Brace || next.kind == Token_Kind::Where ||
                       next.kind == Token_Kind::Else;
    if (p.current_token.pos.line + 1 >= next.pos.line && opens) {
        advance_token(p);
        return true;
    }
    return false;
}

}  // namespace vesk_parser
