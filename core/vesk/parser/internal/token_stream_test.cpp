// The token stream: advancing, comment groups, look-ahead, line-break skipping.

#include <string>
#include <vector>

#include "core/vesk/parser/internal/parser_test_support.h"

namespace vesk_parser::test {
namespace {

using vesk_tokenizer::Pos;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

using Texts = std::vector<std::string>;

Texts texts(const vesk_ast::Comment_Group* g) {
    Texts out;
    if (g != nullptr) {
        for (const Token& t : g->list) out.emplace_back(t.text);
    }
    return out;
}

std::vector<Texts> groups(const vesk_ast::File* f) {
    std::vector<Texts> out;
    for (const vesk_ast::Comment_Group* g : f->comments) out.push_back(texts(g));
    return out;
}

// Advances until the current token has the text `target` ("\n" names an
// automatic semicolon, "" the end of file).
void advance_to(Parse_State& p, std::string_view target) {
    while (p.current_token.text != target && p.current_token.kind != Token_Kind::EOF_) advance_token(p);
    ASSERT_EQ(p.current_token.text, target);
}

TEST_F(Parser_Test, AdvanceReturnsTheConsumedTokenAndNeverStopsAtAComment) {
    Parse_State p = recording_parser();
    start(p, make_file("a /* x */ + // y\n/* z */ b"));
    EXPECT_EQ(p.current_token.text, "a");
    EXPECT_EQ(p.previous_token.kind, Token_Kind::Invalid);  // the zero token
    const Token a = advance_token(p);
    EXPECT_EQ(a.text, "a");
    EXPECT_EQ(p.previous_token.text, "a");
    EXPECT_EQ(p.current_token.kind, Token_Kind::Add);
    EXPECT_EQ(advance_token(p).kind, Token_Kind::Add);
    EXPECT_EQ(p.current_token.text, "b");
    // A comment on the next line continues the run that ended the line.
    EXPECT_EQ(groups(p.current_file), (std::vector<Texts>{{"/* x */"}, {"// y", "/* z */"}}));
    advance_token(p);
    advance_token(p);
    EXPECT_EQ(p.current_token.kind, Token_Kind::EOF_);
    EXPECT_EQ(advance_token(p).kind, Token_Kind::EOF_);
    EXPECT_EQ(p.current_token.kind, Token_Kind::EOF_);
}

struct Group_Case {
    const char* name;
    const char* src;
    const char* target;
    Texts preceding;
    Texts trailing;
    std::vector<Texts> groups;
};

TEST_F(Parser_Test, CommentGroups) {
    const Group_Case cases[] = {
        {"two lines document the next line", "// a\n// b\nx\n", "x", {"// a", "// b"}, {}, {{"// a", "// b"}}},
        {"one blank line still documents", "// a\n// b\n\nx\n", "x", {"// a", "// b"}, {}, {{"// a", "// b"}}},
        {"two blank lines do not", "// a\n// b\n\n\nx\n", "x", {}, {}, {{"// a", "// b"}}},
        {"one blank line inside a group", "// a\n\n// b\nx\n", "x", {"// a", "// b"}, {}, {{"// a", "// b"}}},
        {"two blank lines split groups", "// a\n\n\n// b\nx\n", "x", {"// b"}, {}, {{"// a"}, {"// b"}}},
        {"end-of-line comment before a newline", "x // c\ny\n", "\n", {"// c"}, {}, {{"// c"}}},
        {"... is gone after the newline", "x // c\ny\n", "y", {}, {}, {{"// c"}}},
        {"after an operator, next line", "x + // c\ny\n", "y", {"// c"}, {}, {{"// c"}}},
        {"after an operator, blank line", "x + // c\n\ny\n", "y", {"// c"}, {"// c"}, {{"// c"}}},
        {"after an operator, end of file", "x + // c", "", {"// c"}, {"// c"}, {{"// c"}}},
        {"same-line block comments", "x + /* a */ /* b */ y", "y", {"/* a */", "/* b */"}, {}, {{"/* a */", "/* b */"}}},
        {"block comment as documentation", "/* a\n b */\nx", "x", {"/* a\n b */"}, {}, {{"/* a\n b */"}}},
        {"trailing, then documentation", "x + // t\n\n// d\ny", "y", {"// d"}, {"// t"}, {{"// t"}, {"// d"}}},
        {"file documentation, one blank line", "// doc\n\npackage p", "package", {"// doc"}, {}, {{"// doc"}}},
        {"file documentation, two blank lines", "// doc\n\n\npackage p", "package", {}, {}, {{"// doc"}}},
    };
    for (const Group_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parse_State p = recording_parser();
        vesk_ast::File* file = make_file(c.src);
        start(p, file);
        advance_to(p, c.target);
        EXPECT_EQ(texts(p.preceding_comment), c.preceding);
        EXPECT_EQ(texts(p.trailing_comment), c.trailing);
        EXPECT_EQ(groups(file), c.groups);
        EXPECT_TRUE(recorded().empty());
    }
}

TEST_F(Parser_Test, CommentGroupSpansItsComments) {
    Parse_State p = recording_parser();
    vesk_ast::File* file = make_file("  // a\n  /* b\n c */ x");
    start(p, file);
    ASSERT_EQ(file->comments.len, 1);
    const vesk_ast::Comment_Group* g = file->comments[0];
    EXPECT_EQ(texts(g), (Texts{"// a", "/* b\n c */"}));
    EXPECT_EQ(g->node.pos, (Pos{"test.vesk", 2, 1, 3}));
    EXPECT_EQ(g->node.end, (Pos{"test.vesk", 19, 3, 6}));
    EXPECT_EQ(g->node.derived.get<vesk_ast::Comment_Group>(), g);
    EXPECT_EQ(p.preceding_comment, g);
}

// Everything visible of the state that a look-ahead must leave alone.
void expect_same_state(const Parse_State& a, const Parse_State& b) {
    EXPECT_EQ(a.current_token.pos, b.current_token.pos);
    EXPECT_EQ(a.current_token.text, b.current_token.text);
    EXPECT_EQ(a.previous_token.pos, b.previous_token.pos);
    EXPECT_EQ(a.preceding_comment, b.preceding_comment);
    EXPECT_EQ(a.trailing_comment, b.trailing_comment);
    EXPECT_EQ(a.error_hook, b.error_hook);
    EXPECT_EQ(a.scanner.error_hook, b.scanner.error_hook);
    EXPECT_EQ(a.scanner.rune_offset, b.scanner.rune_offset);
    EXPECT_EQ(a.scanner.line_number, b.scanner.line_number);
    EXPECT_EQ(a.scanner.semicolon_pending, b.scanner.semicolon_pending);
    EXPECT_EQ(a.scanner.scan_error_count, b.scanner.scan_error_count);
    EXPECT_EQ(a.lookahead_active, b.lookahead_active);
}

TEST_F(Parser_Test, LookAheadLeavesNoTrace) {
    Parse_State p = recording_parser();
    vesk_ast::File* file = make_file("// doc\nx + // c\n\n/* d */ \x01 y");
    start(p, file);
    advance_token(p);  // past x: the current token is '+', documented by nothing
    ASSERT_EQ(p.current_token.kind, Token_Kind::Add);
    ASSERT_EQ(file->comments.len, 1);
    const Parse_State before = p;

    const Token ahead = peek_token(p);
    EXPECT_EQ(ahead.kind, Token_Kind::Invalid);  // the illegal \x01, beyond two comments
    expect_same_state(p, before);
    EXPECT_FALSE(p.lookahead_active);
    EXPECT_TRUE(peek_token_kind(p, Token_Kind::Invalid));
    EXPECT_FALSE(peek_token_kind(p, Token_Kind::Ident));
    expect_same_state(p, before);
    EXPECT_EQ(file->comments.len, 1);
    EXPECT_TRUE(recorded().empty());  // the illegal character is not reported ahead of time

    // Really reaching the tokens records the groups and reports the character once.
    advance_token(p);
    EXPECT_EQ(p.current_token.kind, Token_Kind::Invalid);
    EXPECT_EQ(groups(file), (std::vector<Texts>{{"// doc"}, {"// c"}, {"/* d */"}}));
    EXPECT_EQ(texts(p.trailing_comment), (Texts{"// c"}));
    EXPECT_EQ(recorded().size(), 1u);
}

TEST_F(Parser_Test, SkipPossibleNewline) {
    Parse_State p = recording_parser();
    start(p, make_file("x\ny;"));
    EXPECT_FALSE(skip_possible_newline(p));  // at x
    advance_token(p);
    EXPECT_TRUE(skip_possible_newline(p));
    EXPECT_EQ(p.current_token.text, "y");
    advance_token(p);
    EXPECT_FALSE(skip_possible_newline(p));  // a written ';' is not a line break
    EXPECT_EQ(p.current_token.text, ";");
}

struct Literal_Newline_Case {
    const char* src;
    bool relaxed;
    bool skipped;
};

TEST_F(Parser_Test, SkipPossibleNewlineForLiteral) {
    const Literal_Newline_Case cases[] = {
        {"x\n{", true, true},          {"x\nwhere", true, true}, {"x\nelse", true, true},
        {"x // c\n{", true, true},     {"x\n\n{", true, false},  {"x\ny", true, false},
        {"x\n{", false, false},        {"x;{", true, false},
    };
    for (const Literal_Newline_Case& c : cases) {
        SCOPED_TRACE(c.src);
        Parse_State p = c.relaxed ? recording_parser() : recording_parser({});
        start(p, make_file(c.src));
        advance_token(p);  // past x
        const Token before = p.current_token;
        EXPECT_EQ(skip_possible_newline_for_literal(p), c.skipped);
        if (c.skipped) {
            EXPECT_EQ(p.previous_token.pos, before.pos);
        } else {
            EXPECT_EQ(p.current_token.pos, before.pos);
        }
        EXPECT_FALSE(p.lookahead_active);
    }
}

}  // namespace
}  // namespace vesk_parser::test
