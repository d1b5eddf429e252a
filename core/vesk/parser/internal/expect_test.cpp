// Expectations and the field-list closers.

#include <string>
#include <vector>

#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/parser_test_support.h"

namespace vesk_parser::test {
namespace {

using vesk_tokenizer::Pos;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

TEST_F(Parser_Test, ExpectTokenConsumesEvenTheWrongToken) {
    Parse_State p = recording_parser();
    vesk_ast::File* file = make_file("x package 12 y");
    start(p, file);
    EXPECT_EQ(expect_token(p, Token_Kind::Ident).text, "x");
    EXPECT_TRUE(recorded().empty());

    const Token wrong = expect_token(p, Token_Kind::Ident);
    EXPECT_EQ(wrong.kind, Token_Kind::Package);
    EXPECT_EQ(p.current_token.text, "12");

    const Token number = expect_token_after(p, Token_Kind::Ident, "package");
    EXPECT_EQ(number.kind, Token_Kind::Integer);
    EXPECT_EQ(expect_token_after(p, Token_Kind::Ident, "package").text, "y");

    // At the end of the file: reported, and the end of file stays current.
    advance_token(p);  // the newline
    EXPECT_EQ(expect_token(p, Token_Kind::Close_Paren).kind, Token_Kind::EOF_);
    EXPECT_EQ(p.current_token.kind, Token_Kind::EOF_);

    EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{
                                 {1, 3, "expected 'identifier', got 'package'"},
                                 {1, 11, "expected 'identifier' after package, got 'integer'"},
                                 {1, 15, "expected ')', got 'EOF'"},
                             }));
    EXPECT_EQ(file->syntax_error_count, 3);
}

TEST_F(Parser_Test, ExpectTokenNamesAnAutomaticSemicolonNewline) {
    Parse_State p = recording_parser();
    start(p, make_file("x\n"));
    advance_token(p);
    expect_token(p, Token_Kind::Close_Brace);
    EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{1, 2, "expected '}', got 'newline'"}}));
}

TEST_F(Parser_Test, ExpectOperator) {
    struct Case {
        const char* src;
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {"+", nullptr},       {"..=", nullptr},     {",", nullptr},  {"in", nullptr},   {"not_in", nullptr},
        {"if", nullptr},      {"when", nullptr},    {"or_else", nullptr},
        {"else", "expected an operator, got 'else'"}, {"x", "expected an operator, got 'identifier'"},
        {"or_return", "expected an operator, got 'or_return'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        recorded().clear();
        Parse_State p = recording_parser();
        start(p, make_file(std::string(c.src) + " z"));
        EXPECT_EQ(expect_operator(p).text, c.src);
        EXPECT_EQ(p.current_token.text, "z");
        if (c.message == nullptr) {
            EXPECT_TRUE(recorded().empty());
        } else {
            EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{1, 1, c.message}}));
        }
    }
}

TEST_F(Parser_Test, AllowToken) {
    Parse_State p = recording_parser();
    start(p, make_file("( x"));
    EXPECT_FALSE(allow_token(p, Token_Kind::Close_Paren));
    EXPECT_EQ(p.current_token.kind, Token_Kind::Open_Paren);
    EXPECT_TRUE(allow_token(p, Token_Kind::Open_Paren));
    EXPECT_EQ(p.current_token.text, "x");
    EXPECT_TRUE(recorded().empty());
}

TEST_F(Parser_Test, EndOfLinePos) {
    Parse_State p = recording_parser();
    start(p, make_file("ab cd\nef"));
    const Token ab = p.current_token;
    EXPECT_EQ(end_of_line_pos(p, ab), (Pos{"test.vesk", 0, 1, 5}));
    advance_token(p);
    advance_token(p);
    const Token newline = p.current_token;  // the automatic semicolon at column 6
    ASSERT_TRUE(vesk_tokenizer::is_newline(newline));
    EXPECT_EQ(end_of_line_pos(p, newline), (Pos{"test.vesk", 5, 1, 5}));
    advance_token(p);
    EXPECT_EQ(end_of_line_pos(p, p.current_token), (Pos{"test.vesk", 6, 2, 2}));  // last line, no final newline

    // A NUL ends the line too.
    Parse_State q = recording_parser();
    start(q, make_file(std::string_view("ab\0cd", 5)));
    EXPECT_EQ(end_of_line_pos(q, q.current_token).column, 2);
}

enum class Closer { Brace, Arguments, Paren };

struct Closer_Case {
    const char* name;
    Closer closer;
    const char* src;       // parsed from its first token on
    Token_Kind returned;   // kind of the token returned
    Token_Kind current;    // kind of the current token afterwards
    std::vector<Short_Diag> diags;
};

Token close_list(Parse_State& p, Closer c) {
    switch (c) {
        case Closer::Brace: return expect_closing_brace_of_field_list(p);
        case Closer::Arguments: return expect_closing_token_of_field_list(p, Token_Kind::Close_Paren, "argument list");
        case Closer::Paren: return expect_closing_parentheses_of_field_list(p);
    }
    return {};
}

TEST_F(Parser_Test, FieldListClosers) {
    using K = Token_Kind;
    const Closer_Case cases[] = {
        {"brace found", Closer::Brace, "} x", K::Close_Brace, K::Ident, {}},
        {"paren found", Closer::Paren, ") x", K::Close_Paren, K::Ident, {}},
        {"written ';' before the brace", Closer::Brace, "; } x", K::Close_Brace, K::Ident,
         {{1, 5, "expected a comma, got ;"}}},
        {"written ';' before the paren", Closer::Paren, ";   ) x", K::Close_Paren, K::Ident,
         {{1, 7, "expected a comma, got ;"}}},
        {"line break before the brace", Closer::Brace, "\n} x", K::Close_Brace, K::Ident, {}},
        {"line break before the paren", Closer::Paren, "\n) x", K::Close_Paren, K::Ident, {}},
        {"stray token before the brace", Closer::Brace, "a b } x", K::Close_Brace, K::Close_Brace,
         {{1, 1, "expected '}' after field list, got 'identifier'"}}},
        {"stray token before the argument closer", Closer::Arguments, "a ) x", K::Close_Paren, K::Close_Paren,
         {{1, 1, "expected ')' after argument list, got 'identifier'"}}},
        // Only the first stray token is reported; the paren reached is consumed.
        {"stray tokens before the paren", Closer::Paren, "a b ) x", K::Close_Paren, K::Ident,
         {{1, 1, "expected ')' after parameter list, got 'identifier'"}}},
        {"stray token after a written ';' before the paren", Closer::Paren, "; a ) x", K::Close_Paren, K::Ident,
         {{1, 7, "expected a comma, got ;"}, {1, 3, "expected ')' after parameter list, got 'identifier'"}}},
        {"brace skip stops at a written ';'", Closer::Brace, "a b ; }", K::Semicolon, K::Semicolon,
         {{1, 1, "expected '}' after field list, got 'identifier'"}}},
        {"brace list cut off", Closer::Brace, "a b", K::EOF_, K::EOF_,
         {{1, 1, "expected '}' after field list, got 'identifier'"}}},
        {"paren list cut off", Closer::Paren, "a b", K::EOF_, K::EOF_,
         {{1, 1, "expected ')' after parameter list, got 'identifier'"}, {1, 4, "expected ')', got 'EOF'"}}},
        {"paren list ends at the end of the file", Closer::Paren, "", K::EOF_, K::EOF_,
         {{1, 1, "expected ')', got 'EOF'"}}},
        {"paren skip stops at a written ';'", Closer::Paren, "a ; b", K::Semicolon, K::Ident,
         {{1, 1, "expected ')' after parameter list, got 'identifier'"}, {1, 3, "expected ')', got ';'"}}},
    };
    for (const Closer_Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorded().clear();
        Parse_State p = recording_parser();
        // A leading "q " leaves a semicolon pending, so that a line break
        // right after it becomes an automatic semicolon.
        start(p, make_file(std::string("q ") + c.src));
        advance_token(p);
        const Token t = close_list(p, c.closer);
        EXPECT_EQ(t.kind, c.returned);
        EXPECT_EQ(p.current_token.kind, c.current);
        // Columns in the table count from the list's own first character.
        std::vector<Short_Diag> shifted = c.diags;
        for (Short_Diag& d : shifted) d.column += 2;
        EXPECT_EQ(short_diags(), shifted);
    }
}

}  // namespace
}  // namespace vesk_parser::test
