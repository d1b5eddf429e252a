#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/vesk/tokenizer/internal/advance.h"
#include "core/vesk/tokenizer/internal/char_classes.h"
#include "core/vesk/tokenizer/internal/diagnostics.h"
#include "core/vesk/tokenizer/internal/general.h"
#include "core/vesk/tokenizer/scanner.h"
#include "core/vesk/tokenizer/test_helpers.h"

namespace vesk_tokenizer {
namespace {

using K = Token_Kind;
using test::Diag;
using test::scan_all;
using test::Tok;

constexpr std::string_view nl = "\n";

bool is_marker(K k) {
    switch (k) {
    case K::B_Literal_Begin: case K::B_Literal_End: case K::B_Operator_Begin: case K::B_Operator_End:
    case K::B_Assign_Op_Begin: case K::B_Assign_Op_End: case K::B_Comparison_Begin: case K::B_Comparison_End:
    case K::B_Keyword_Begin: case K::B_Keyword_End:
        return true;
    default:
        return false;
    }
}

// ---- Operators and keywords ------------------------------------------------------

TEST(Scanner, EveryOperatorAndKeywordTextScansBackToItsKind) {
    for (int32_t k = static_cast<int32_t>(K::B_Operator_Begin); k < static_cast<int32_t>(K::COUNT); k++) {
        const auto kind = static_cast<K>(k);
        if (is_marker(kind)) continue;
        const std::string_view text = tokens[k];
        const auto r = scan_all(text);
        ASSERT_EQ(r.tokens.size(), 1u) << text;
        EXPECT_EQ(r.tokens[0].kind, kind) << text;
        EXPECT_EQ(r.tokens[0].text, text);
        EXPECT_TRUE(r.diags.empty()) << text;
    }
}

TEST(Scanner, LongestMatchOperators) {
    struct Case {
        std::string_view src;
        std::vector<K> kinds;
    } cases[] = {
        {"...", {K::Ellipsis, K::Period}},
        {"....", {K::Ellipsis, K::Ellipsis}},
        {"..<=", {K::Range_Half, K::Eq}},
        {"..==", {K::Range_Full, K::Eq}},
        {"---", {K::Undef}},
        {"----", {K::Undef, K::Sub}},
        {"-->", {K::Decrement, K::Gt}},
        {"->>", {K::Arrow_Right, K::Gt}},
        {"-=>", {K::Sub_Eq, K::Gt}},
        {"&~=", {K::And_Not_Eq}},
        {"&~~", {K::And_Not, K::Xor}},
        {"&&=&", {K::Cmp_And_Eq, K::And}},
        {"&=~", {K::And_Eq, K::Xor}},
        {"|||=", {K::Cmp_Or, K::Or_Eq}},
        {"%%=%", {K::Mod_Mod_Eq, K::Mod}},
        {"%%%", {K::Mod_Mod, K::Mod}},
        {"<<==", {K::Shl_Eq, K::Eq}},
        {"<<<", {K::Shl, K::Lt}},
        {">>>=", {K::Shr, K::Gt_Eq}},
        {"===", {K::Cmp_Eq, K::Eq}},
        {"!==", {K::Not_Eq, K::Eq}},
        {"+++=", {K::Increment, K::Add_Eq}},
        {"+=+", {K::Add_Eq, K::Add}},
        {"*==", {K::Mul_Eq, K::Eq}},
        {"/==", {K::Quo_Eq, K::Eq}},
        {"~==", {K::Xor_Eq, K::Eq}},
        {"#!", {K::Comment}},
        {"#[x]", {K::Hash, K::Open_Bracket, K::Ident, K::Close_Bracket}},
        {"a.b", {K::Ident, K::Period, K::Ident}},
        {"x^.y", {K::Ident, K::Pointer, K::Period, K::Ident}},
        {"@$?", {K::At, K::Dollar, K::Question}},
        {"a;b", {K::Ident, K::Semicolon, K::Ident}},
    };
    for (const Case& c : cases) {
        const auto r = scan_all(c.src);
        std::vector<K> kinds;
        std::string joined;
        for (const Token& t : r.tokens) {
            kinds.push_back(t.kind);
            joined += t.text;
        }
        EXPECT_EQ(kinds, c.kinds) << c.src;
        EXPECT_EQ(joined, c.src) << "the texts cover the source: " << c.src;
        EXPECT_TRUE(r.diags.empty()) << c.src;
    }
}

TEST(Scanner, IdentifiersAndKeywords) {
    struct Case {
        std::string_view src;
        K kind;
    } cases[] = {
        {"_", K::Ident},          {"x", K::Ident},           {"in", K::In},
        {"not_in", K::Not_In},    {"not_inx", K::Ident},     {"i", K::Ident},
        {"Proc", K::Ident},       {"proc_", K::Ident},       {"fallthrough", K::Fallthrough},
        {"or_continue", K::Or_Continue},  {"or_continues", K::Ident},  {"x9_y", K::Ident},
        {"\xC3\xA0" "b9", K::Ident},     // Latin-1 letter first, ASCII digit after
        {"\xC2\xAA\xC2\xB5\xC2\xBA", K::Ident},  // the three Latin-1 letters below U+00C0
        {"\xCE\xA9mega", K::Ident},      // U+03A9
        {"\xE4\xB8\xAD\xE6\x96\x87", K::Ident},  // CJK
        {"\xEF\xBF\x9C", K::Ident},      // U+FFDC, the highest letter
        // Same length, first, second and last bytes as a keyword ("do",
        // "struct", "continue"): only the full comparison tells them apart.
        {"hn", K::Ident},         {"strict", K::Ident},      {"contigue", K::Ident},
    };
    for (const Case& c : cases) {
        const auto r = scan_all(c.src);
        ASSERT_EQ(r.tokens.size(), 1u) << c.src;
        EXPECT_EQ(r.tokens[0].kind, c.kind) << c.src;
        EXPECT_EQ(r.tokens[0].text, c.src);
        EXPECT_TRUE(r.diags.empty()) << c.src;
    }
}

TEST(Scanner, LetterClasses) {
    for (int32_t r : std::initializer_list<int32_t>{'_', 'a', 'Z', 0xAA, 0xB5, 0xBA, 0xC0, 0xD6, 0xD8, 0xF6, 0xF8, 0xFF, 0x100, 0x3A9, 0x4E2D,
                      0xFFDC, 0x2160 /* Roman numeral one, alphabetic */}) {
        EXPECT_TRUE(is_letter(r)) << r;
    }
    for (int32_t r : std::initializer_list<int32_t>{-1, 0, '0', '$', 0x7F, 0xA9, 0xB7, 0xD7, 0xF7, 0x2000, 0xFEFF, 0xFFFD, 0xFFDD,
                      0x10000, 0x1D400 /* mathematical A, outside the BMP */, 0x10FFFF}) {
        EXPECT_FALSE(is_letter(r)) << r;
    }
    EXPECT_TRUE(is_digit('0'));
    EXPECT_TRUE(is_digit('9'));
    EXPECT_FALSE(is_digit(0x0660));  // Arabic-Indic zero
    EXPECT_FALSE(is_digit('a'));
}

TEST(Scanner, CustomKeywords) {
    std::string_view list[] = {"foo", "q"};
    const runtime::Slice<std::string_view> saved = custom_keyword_tokens;
    custom_keyword_tokens = {list, 2};
    const auto r = scan_all("foo q proc foo\n", true);
    custom_keyword_tokens = saved;
    // One-byte identifiers are never keywords; a custom keyword clears the
    // pending semicolon like the built-in keywords.
    EXPECT_EQ(r.toks(), (std::vector<Tok>{{static_cast<K>(120), "foo"}, {K::Ident, "q"}, {K::Proc, "proc"},
                                           {static_cast<K>(120), "foo"}}));
}

// ---- Automatic semicolons ----------------------------------------------------------

TEST(Scanner, AutomaticSemicolonMatrix) {
    const std::vector<K> sets = {K::Ident, K::Integer, K::Float, K::Imag, K::Rune, K::String, K::Pointer,
                                 K::Question, K::Increment, K::Decrement, K::Undef, K::Close_Paren,
                                 K::Close_Bracket, K::Close_Brace, K::Typeid, K::Break, K::Continue,
                                 K::Fallthrough, K::Return, K::Context, K::Or_Return, K::Or_Break,
                                 K::Or_Continue};
    struct Sample {
        K kind;
        std::string text;
    };
    std::vector<Sample> samples = {{K::Ident, "x"},   {K::Integer, "1"}, {K::Float, "1.5"},
                                   {K::Imag, "2i"},   {K::Rune, "'a'"},  {K::String, "\"s\""},
                                   {K::String, "`r`"}};
    for (int32_t k = static_cast<int32_t>(K::B_Operator_Begin); k < static_cast<int32_t>(K::COUNT); k++) {
        if (!is_marker(static_cast<K>(k))) samples.push_back({static_cast<K>(k), std::string(tokens[k])});
    }
    for (const Sample& sample : samples) {
        const bool sets_flag = std::find(sets.begin(), sets.end(), sample.kind) != sets.end();
        for (const char* tail : {"\n", "", " // c\n", " /* c */\n"}) {
            const std::string src = sample.text + tail;
            const auto r = scan_all(src, true);
            ASSERT_FALSE(r.tokens.empty()) << src;
            EXPECT_EQ(r.tokens[0].kind, sample.kind) << src;
            const bool got_newline = !r.tokens.empty() && is_newline(r.tokens.back());
            EXPECT_EQ(got_newline, sets_flag) << "after " << src;
            // Without the option no semicolon is ever inserted.
            const auto plain = scan_all(src, false);
            for (const Token& t : plain.tokens) EXPECT_FALSE(is_newline(t)) << src;
        }
    }
}

TEST(Scanner, SemicolonFlagAcrossCommentsInvalidTokensAndLines) {
    struct Case {
        std::string_view src;
        std::vector<Tok> toks;
    } cases[] = {
        // Comments and invalid tokens leave the flag as it was.
        {"x // c\ny", {{K::Ident, "x"}, {K::Comment, "// c"}, {K::Semicolon, "\n"}, {K::Ident, "y"}, {K::Semicolon, "\n"}}},
        {"+ // c\ny", {{K::Add, "+"}, {K::Comment, "// c"}, {K::Ident, "y"}, {K::Semicolon, "\n"}}},
        {"x /* a\nb */ y", {{K::Ident, "x"}, {K::Comment, "/* a\nb */"}, {K::Ident, "y"}, {K::Semicolon, "\n"}}},
        {"x \x01\n", {{K::Ident, "x"}, {K::Invalid, "\x01"}, {K::Semicolon, "\n"}}},
        {"+ \x01\n", {{K::Add, "+"}, {K::Invalid, "\x01"}}},
        // Blank lines after a semicolon give nothing more.
        {"x\n\n\n y", {{K::Ident, "x"}, {K::Semicolon, "\n"}, {K::Ident, "y"}, {K::Semicolon, "\n"}}},
        {"x;\n", {{K::Ident, "x"}, {K::Semicolon, ";"}}},
        {"if x {\n}\n", {{K::If, "if"}, {K::Ident, "x"}, {K::Open_Brace, "{"}, {K::Close_Brace, "}"}, {K::Semicolon, "\n"}}},
        {"x\r\n", {{K::Ident, "x"}, {K::Semicolon, "\n"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(scan_all(c.src, true).toks(), c.toks) << c.src;
}

// ---- Positions ---------------------------------------------------------------------

struct Expected_Token {
    K kind;
    std::string_view text;
    int64_t offset, line, column;
};

void expect_tokens(std::string_view src, bool auto_semicolons, const std::vector<Expected_Token>& want) {
    Scan_State s;
    if (auto_semicolons) s.scan_options = {Scan_Option::Auto_Semicolons};
    init(s, src, "pos.vesk");
    for (const Expected_Token& w : want) {
        const Token t = scan(s);
        EXPECT_EQ(t.kind, w.kind) << src << " at " << w.offset;
        EXPECT_EQ(t.text, w.text) << src << " at " << w.offset;
        EXPECT_EQ(t.pos, (Pos{"pos.vesk", w.offset, w.line, w.column})) << src << " at " << w.offset << ": got "
                                                                        << t.pos.offset << " " << t.pos.line << ":"
                                                                        << t.pos.column;
    }
}

TEST(Scanner, Positions) {
    expect_tokens("", true, {{K::EOF_, "", 0, 0, 1}, {K::EOF_, "", 0, 0, 1}});
    expect_tokens("x", true, {{K::Ident, "x", 0, 1, 1}, {K::Semicolon, nl, 1, 1, 2}, {K::EOF_, "", 1, 1, 2},
                              {K::EOF_, "", 1, 1, 2}});
    expect_tokens("x\n", true, {{K::Ident, "x", 0, 1, 1}, {K::Semicolon, nl, 1, 1, 2}, {K::EOF_, "", 2, 2, 1}});
    expect_tokens("x\n", false, {{K::Ident, "x", 0, 1, 1}, {K::EOF_, "", 2, 2, 1}});
    // Columns count bytes: the two-byte letter moves the next token by two.
    expect_tokens("\xC3\xA9 x\n\xCE\xA9y", false,
                  {{K::Ident, "\xC3\xA9", 0, 1, 1}, {K::Ident, "x", 3, 1, 4}, {K::Ident, "\xCE\xA9y", 5, 2, 1},
                   {K::EOF_, "", 8, 2, 4}});
    // CRLF: the carriage return is a blank of the line it ends.
    expect_tokens("a\r\nb\r\n", true,
                  {{K::Ident, "a", 0, 1, 1}, {K::Semicolon, nl, 2, 1, 3}, {K::Ident, "b", 3, 2, 1},
                   {K::Semicolon, nl, 5, 2, 3}, {K::EOF_, "", 6, 3, 1}});
    // Tabs count as one column; a multi-line token leaves the next one on its last line.
    expect_tokens("\tx `a\nbc` y", false,
                  {{K::Ident, "x", 1, 1, 2}, {K::String, "`a\nbc`", 3, 1, 4}, {K::Ident, "y", 10, 2, 5}});
    // A leading byte order mark is skipped; columns still count it.
    expect_tokens("\xEF\xBB\xBFx", false, {{K::Ident, "x", 3, 1, 4}, {K::EOF_, "", 4, 1, 5}});
}

TEST(Scanner, OffsetToPosOfEarlierLines) {
    const std::string_view src = "ab\ncd\n\nef";
    Scan_State s;
    init(s, src, "f");
    while (scan(s).kind != K::EOF_) {
    }
    EXPECT_EQ(offset_to_pos(s, 8), (Pos{"f", 8, 4, 2}));  // current line
    EXPECT_EQ(offset_to_pos(s, 0), (Pos{"f", 0, 1, 1}));
    EXPECT_EQ(offset_to_pos(s, 2), (Pos{"f", 2, 1, 3}));  // the line end belongs to its line
    EXPECT_EQ(offset_to_pos(s, 4), (Pos{"f", 4, 2, 2}));
    EXPECT_EQ(offset_to_pos(s, 6), (Pos{"f", 6, 3, 1}));
}

// ---- Comments ----------------------------------------------------------------------

TEST(Scanner, Comments) {
    struct Case {
        std::string_view src;
        std::vector<Tok> toks;
        std::vector<Diag> diags;
    } cases[] = {
        {"// a\nx", {{K::Comment, "// a"}, {K::Ident, "x"}}, {}},
        {"#!/bin/vesk\nx", {{K::Comment, "#!/bin/vesk"}, {K::Ident, "x"}}, {}},
        {"/* a /* b */ c */x", {{K::Comment, "/* a /* b */ c */"}, {K::Ident, "x"}}, {}},
        {"/**/x", {{K::Comment, "/**/"}, {K::Ident, "x"}}, {}},
        // "/*/" inside a comment opens and closes a level at once.
        {"/* a /*/ b */x", {{K::Comment, "/* a /*/ b */"}, {K::Ident, "x"}}, {}},
        {"/*/ x", {{K::Comment, "/*/ x"}}, {{1, 1, "comment not terminated"}}},
        {"/* /* */", {{K::Comment, "/* /* */"}}, {{1, 1, "comment not terminated"}}},
        // Reported at the comment's own line and column, not the line where the input ended.
        {"x\n  /* a\nb\nc", {{K::Ident, "x"}, {K::Comment, "/* a\nb\nc"}}, {{2, 3, "comment not terminated"}}},
        {"/*", {{K::Comment, "/*"}}, {{1, 1, "comment not terminated"}}},
        // Line comments lose trailing carriage returns; '#!' and block comments keep them.
        {"//\r", {{K::Comment, "//"}}, {}},
        {"// a\r\r\nx", {{K::Comment, "// a"}, {K::Ident, "x"}}, {}},
        {"//\r\r\r", {{K::Comment, "//"}}, {}},
        {"#!a\r\n", {{K::Comment, "#!a\r"}}, {}},
        {"/* a\r*/", {{K::Comment, "/* a\r*/"}}, {}},
        {"/* a \r", {{K::Comment, "/* a \r"}}, {{1, 1, "comment not terminated"}}},
        {"a/ /b", {{K::Ident, "a"}, {K::Quo, "/"}, {K::Quo, "/"}, {K::Ident, "b"}}, {}},
    };
    for (const Case& c : cases) {
        const auto r = scan_all(c.src);
        EXPECT_EQ(r.toks(), c.toks) << c.src;
        EXPECT_EQ(r.diags, c.diags) << c.src;
        EXPECT_EQ(r.error_count, static_cast<int64_t>(c.diags.size())) << c.src;
    }
}

// ---- Bad bytes -------------------------------------------------------------------

TEST(Scanner, IllegalCharactersAndEncodings) {
    const std::string nul_src("a\0b", 3);
    const std::string nul_in_string("\"a\0b\"", 5);
    const std::string nul_in_comment("// a\0b", 6);
    struct Case {
        std::string_view src;
        std::vector<Tok> toks;
        std::vector<Diag> diags;
    } cases[] = {
        // A bad byte that starts a token is reported twice.
        {"\x80", {{K::Invalid, "\x80"}},
         {{1, 1, "illegal UTF-8 encoding"}, {1, 1, "illegal character '\xEF\xBF\xBD': 65533"}}},
        {nul_src, {{K::Ident, "a"}, {K::Invalid, std::string("\0", 1)}, {K::Ident, "b"}},
         {{1, 2, "illegal character NUL"}, {1, 2, std::string("illegal character '") + '\0' + "': 0"}}},
        // Inside a literal or a comment it is reported once and stays in the token.
        {nul_in_string, {{K::String, nul_in_string}}, {{1, 3, "illegal character NUL"}}},
        {nul_in_comment, {{K::Comment, nul_in_comment}}, {{1, 5, "illegal character NUL"}}},
        {"\"\xFF\"", {{K::String, "\"\xFF\""}}, {{1, 2, "illegal UTF-8 encoding"}}},
        // A correctly encoded U+FFFD is no encoding error.
        {"\xEF\xBF\xBD", {{K::Invalid, "\xEF\xBF\xBD"}}, {{1, 1, "illegal character '\xEF\xBF\xBD': 65533"}}},
        // Characters that are neither letters nor operators.
        {"\x01", {{K::Invalid, "\x01"}}, {{1, 1, "illegal character '\x01': 1"}}},
        {"\x7F", {{K::Invalid, "\x7F"}}, {{1, 1, "illegal character '\x7F': 127"}}},
        {"\f", {{K::Invalid, "\f"}}, {{1, 1, "illegal character '\f': 12"}}},
        {"\\\v", {{K::Invalid, "\v"}}, {{1, 2, "illegal character '\v': 11"}, {1, 2, "expected a newline after \\"}}},
        {"x\xC2\xB7", {{K::Ident, "x"}, {K::Invalid, "\xC2\xB7"}}, {{1, 2, "illegal character '\xC2\xB7': 183"}}},
        {"\xF0\x9D\x90\x80", {{K::Invalid, "\xF0\x9D\x90\x80"}},
         {{1, 1, "illegal character '\xF0\x9D\x90\x80': 119808"}}},
        // Ill-formed sequences: each byte is decoded and reported on its own.
        {"\xC0\x80", {{K::Invalid, "\xC0"}, {K::Invalid, "\x80"}},
         // The next byte is decoded (and reported) when the scanner moves past the first one.
         {{1, 1, "illegal UTF-8 encoding"}, {1, 2, "illegal UTF-8 encoding"},
          {1, 1, "illegal character '\xEF\xBF\xBD': 65533"}, {1, 2, "illegal character '\xEF\xBF\xBD': 65533"}}},
        {"\"\xED\xA0\x80\"", {{K::String, "\"\xED\xA0\x80\""}},  // a surrogate
         {{1, 2, "illegal UTF-8 encoding"}, {1, 3, "illegal UTF-8 encoding"}, {1, 4, "illegal UTF-8 encoding"}}},
        {"\"\xF4\x90\x80\x80\"", {{K::String, "\"\xF4\x90\x80\x80\""}},  // above U+10FFFF
         {{1, 2, "illegal UTF-8 encoding"}, {1, 3, "illegal UTF-8 encoding"}, {1, 4, "illegal UTF-8 encoding"},
          {1, 5, "illegal UTF-8 encoding"}}},
        // A sequence cut short by the end of the text.
        {"x\xE2\x82", {{K::Ident, "x"}, {K::Invalid, "\xE2"}, {K::Invalid, "\x82"}},
         {{1, 2, "illegal UTF-8 encoding"}, {1, 3, "illegal UTF-8 encoding"},
          {1, 2, "illegal character '\xEF\xBF\xBD': 65533"}, {1, 3, "illegal character '\xEF\xBF\xBD': 65533"}}},
        {"\"\xF0\x9F\x98", {{K::String, "\"\xF0\x9F\x98"}},
         {{1, 2, "illegal UTF-8 encoding"}, {1, 3, "illegal UTF-8 encoding"}, {1, 4, "illegal UTF-8 encoding"},
          {1, 1, "string literal was not terminated"}}},
        // Byte order marks: silent at offset 0, reported once anywhere else.
        {"\xEF\xBB\xBFx", {{K::Ident, "x"}}, {}},
        {"\xEF\xBB\xBF", {}, {}},
        {"x\xEF\xBB\xBF", {{K::Ident, "x"}, {K::Invalid, "\xEF\xBB\xBF"}}, {{1, 2, "illegal byte order mark"}}},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", {{K::Invalid, "\xEF\xBB\xBF"}}, {{1, 4, "illegal byte order mark"}}},
        {"// \xEF\xBB\xBF", {{K::Comment, "// \xEF\xBB\xBF"}}, {{1, 4, "illegal byte order mark"}}},
    };
    for (const Case& c : cases) {
        const auto r = scan_all(c.src);
        EXPECT_EQ(r.toks(), c.toks) << c.src;
        EXPECT_EQ(r.diags, c.diags) << c.src;
        EXPECT_EQ(r.error_count, static_cast<int64_t>(c.diags.size())) << c.src;
    }
}

TEST(Scanner, ErrorsAreCountedWithoutAHook) {
    Scan_State s;
    init(s, "\x80 \"abc", "f", nullptr);
    while (scan(s).kind != K::EOF_) {
    }
    EXPECT_EQ(s.scan_error_count, 3);
}

// ---- Line continuation ---------------------------------------------------------------

TEST(Scanner, LineContinuation) {
    struct Case {
        std::string_view src;
        std::vector<Tok> toks;
        std::vector<Diag> diags;
    } cases[] = {
        {"x \\\n y\n", {{K::Ident, "x"}, {K::Ident, "y"}, {K::Semicolon, "\n"}}, {}},
        {"x + \\\r\n\n y", {{K::Ident, "x"}, {K::Add, "+"}, {K::Ident, "y"}, {K::Semicolon, "\n"}}, {}},
        {"x \\ y", {{K::Ident, "x"}, {K::Ident, "y"}, {K::Semicolon, "\n"}}, {{1, 5, "expected a newline after \\"}}},
        // At the very end: the message at the end-of-input position, no semicolon.
        {"x \\", {{K::Ident, "x"}}, {{1, 4, "expected a newline after \\"}}},
        // Each backslash on the token's line is reported, at the token.
        {"x \\ \\ y", {{K::Ident, "x"}, {K::Ident, "y"}, {K::Semicolon, "\n"}},
         {{1, 7, "expected a newline after \\"}, {1, 7, "expected a newline after \\"}}},
        {"x \\\n\\ y", {{K::Ident, "x"}, {K::Ident, "y"}, {K::Semicolon, "\n"}}, {{2, 3, "expected a newline after \\"}}},
        // The token after the backslash may span lines; the message names its start.
        {"x \\ /* a\nb */ y", {{K::Ident, "x"}, {K::Comment, "/* a\nb */"}, {K::Ident, "y"}, {K::Semicolon, "\n"}},
         {{1, 5, "expected a newline after \\"}}},
        {"\\ `a\nb", {{K::String, "`a\nb"}, {K::Semicolon, "\n"}},
         {{1, 3, "raw string literal was not terminated"}, {1, 3, "expected a newline after \\"}}},
    };
    for (const Case& c : cases) {
        const auto r = scan_all(c.src, true);
        EXPECT_EQ(r.toks(), c.toks) << c.src;
        EXPECT_EQ(r.diags, c.diags) << c.src;
        EXPECT_EQ(r.error_count, static_cast<int64_t>(c.diags.size())) << c.src;
    }
}

TEST(Scanner, LongRunsOfBackslashesDoNotExhaustTheStack) {
    constexpr int n = 1'000'000;
    std::string joined(n, '\\');
    joined += "\nx";
    auto r = scan_all(joined, true);
    EXPECT_EQ(r.toks(), (std::vector<Tok>{{K::Ident, "x"}, {K::Semicolon, "\n"}}));
    EXPECT_TRUE(r.diags.empty());

    // On one line with the token: one message per backslash.
    std::string same_line;
    constexpr int m = 100'000;
    for (int i = 0; i < m; i++) same_line += "\\ ";
    same_line += "y";
    r = scan_all(same_line, true);
    EXPECT_EQ(r.toks(), (std::vector<Tok>{{K::Ident, "y"}, {K::Semicolon, "\n"}}));
    EXPECT_EQ(r.error_count, m);
    ASSERT_EQ(r.diags.size(), static_cast<size_t>(m));
    EXPECT_EQ(r.diags.back(), (Diag{1, 2 * m + 1, "expected a newline after \\"}));
}

// ---- Fast paths ----------------------------------------------------------------------

// The scanner takes runs of plain ASCII bytes in one step; these references
// take one character at a time, as the rules are written.
void reference_skip_whitespace(Scan_State& s) {
    for (;;) {
        const int32_t r = s.current_rune;
        if (r == ' ' || r == '\t' || r == '\r' || (r == '\n' && !s.semicolon_pending)) {
            advance_rune(s);
        } else {
            return;
        }
    }
}

std::string_view reference_identifier(Scan_State& s) {
    const int64_t start = s.rune_offset;
    while (is_letter(s.current_rune) || is_digit(s.current_rune)) advance_rune(s);
    return s.source.substr(static_cast<size_t>(start), static_cast<size_t>(s.rune_offset - start));
}

std::string_view reference_comment(Scan_State& s) {
    const int64_t start = s.rune_offset - 1;
    if (s.current_rune == '/' || s.current_rune == '!') {
        advance_rune(s);
        while (s.current_rune != '\n' && s.current_rune >= 0) advance_rune(s);
    } else {
        advance_rune(s);
        int depth = 1;
        while (s.current_rune >= 0 && depth > 0) {
            const int32_t c = s.current_rune;
            advance_rune(s);
            if (c == '/' && s.current_rune == '*') {
                depth++;
            } else if (c == '*' && s.current_rune == '/') {
                depth--;
                advance_rune(s);
            }
        }
        if (depth > 0) error(s, start, "comment not terminated");
    }
    std::string_view text = s.source.substr(static_cast<size_t>(start), static_cast<size_t>(s.rune_offset - start));
    if (text.size() > 2 && text[1] == '/') {
        while (text.size() > 2 && text.back() == '\r') text.remove_suffix(1);
    }
    return text;
}

void expect_same_state(const Scan_State& a, const Scan_State& b, const std::string& what) {
    EXPECT_EQ(a.current_rune, b.current_rune) << what;
    EXPECT_EQ(a.rune_offset, b.rune_offset) << what;
    EXPECT_EQ(a.next_offset, b.next_offset) << what;
    EXPECT_EQ(a.line_start, b.line_start) << what;
    EXPECT_EQ(a.line_number, b.line_number) << what;
    EXPECT_EQ(a.semicolon_pending, b.semicolon_pending) << what;
    EXPECT_EQ(a.scan_error_count, b.scan_error_count) << what;
}

TEST(Scanner, FastPathsMatchOneCharacterAtATime) {
    // Pieces that stress the runs: blanks, line ends, identifier bytes, comment
    // markers, NUL, multi-byte letters, bad bytes and a byte order mark; long
    // runs cross the sixteen-byte blocks.
    const std::string_view pieces[] = {" ", "\t", "\r", "\n", "a", "Z9", "_", "0", "*", "/", "!", std::string_view("\0", 1),
                                       "\xC3\xA9", "\x80", "\xFF", "\xEF\xBB\xBF", "\xE4\xB8\xAD", "abcdefghijklmnopq",
                                       "                  ", "// x", "/*", "*/", "x", "\xC2"};
    uint32_t rng = 12345;
    auto next = [&rng] {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return rng;
    };
    for (int round = 0; round < 3000; round++) {
        std::string text;
        const uint32_t n = next() % 24;
        for (uint32_t i = 0; i < n; i++) text += pieces[next() % std::size(pieces)];
        for (int64_t at = 0; at <= static_cast<int64_t>(text.size()); at++) {
            const std::string what = "text " + ::testing::PrintToString(text) + " at " + std::to_string(at);
            test::Diag_Recorder rec;
            Scan_State s;
            init(s, text, "f", test::record_diag);
            while (s.rune_offset < at && s.current_rune >= 0) advance_rune(s);
            s.semicolon_pending = (next() & 1) != 0;
            const size_t before = rec.diags.size();

            Scan_State fast = s;
            Scan_State slow = s;
            skip_whitespace(fast);
            const std::vector<Diag> fast_diags(rec.diags.begin() + static_cast<ptrdiff_t>(before), rec.diags.end());
            rec.diags.resize(before);
            reference_skip_whitespace(slow);
            const std::vector<Diag> slow_diags(rec.diags.begin() + static_cast<ptrdiff_t>(before), rec.diags.end());
            rec.diags.resize(before);
            expect_same_state(fast, slow, "blanks, " + what);
            EXPECT_EQ(fast_diags, slow_diags) << what;

            if (is_letter(s.current_rune)) {
                fast = s;
                slow = s;
                const std::string_view fast_text = scan_identifier(fast);
                const std::vector<Diag> fast_ident_diags(rec.diags.begin() + static_cast<ptrdiff_t>(before), rec.diags.end());
                rec.diags.resize(before);
                EXPECT_EQ(fast_text, reference_identifier(slow)) << what;
                const std::vector<Diag> slow_ident_diags(rec.diags.begin() + static_cast<ptrdiff_t>(before), rec.diags.end());
                rec.diags.resize(before);
                expect_same_state(fast, slow, "identifier, " + what);
                EXPECT_EQ(fast_ident_diags, slow_ident_diags) << what;
            }
            if (s.rune_offset > 0 && (s.current_rune == '/' || s.current_rune == '*' || s.current_rune == '!')) {
                fast = s;
                slow = s;
                const std::string_view fast_text = scan_comment(fast);
                const std::vector<Diag> fast_comment_diags(rec.diags.begin() + static_cast<ptrdiff_t>(before), rec.diags.end());
                rec.diags.resize(before);
                const std::string_view slow_text = reference_comment(slow);
                const std::vector<Diag> slow_comment_diags(rec.diags.begin() + static_cast<ptrdiff_t>(before), rec.diags.end());
                EXPECT_EQ(fast_text, slow_text) << what;
                expect_same_state(fast, slow, "comment, " + what);
                EXPECT_EQ(fast_comment_diags, slow_comment_diags) << what;
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// Sets the custom keyword list for its lifetime.
struct Custom_Keywords_Guard {
    runtime::Slice<std::string_view> saved = custom_keyword_tokens;
    explicit Custom_Keywords_Guard(runtime::Slice<std::string_view> list) { custom_keyword_tokens = list; }
    ~Custom_Keywords_Guard() { custom_keyword_tokens = saved; }
    Custom_Keywords_Guard(const Custom_Keywords_Guard&) = delete;
    Custom_Keywords_Guard& operator=(const Custom_Keywords_Guard&) = delete;
};

// `scan` takes the common tokens of plain ASCII text itself and hands the
// rest to `scan_general`; from any state the two must give the same token,
// the same messages and the same state after it.
TEST(Scanner, FastTokensMatchTheGeneralPath) {
    const std::string_view pieces[] = {
        " ", "\t", "\r", "\n", "\n\t\t", "  ", "x", "_", "Z9", "count_3", "abcdefghijklmnopqrstuvwxyz_0123456789",
        "if", "in", "not_in", "for", "proc", "typeid", "context", "return", "or_return", "or_continue", "fallthrough",
        "bit_field", "auto_cast", "ifx", "fallthroughs", "caf\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xE4\xB8\xAD",
        "0", "7", "42", "1_000", "1__", "08", "0x", "0x1F", "0x_", "0b12", "0o7", "0d9", "0z1ab", "0zc", "0h", "0h3C00",
        "0h3C0", "0h4049_0FDB", "1.5", "1.", "1e", "1e+5", "1.e5", "2.5e-3k", ".5", ".5.5", ".5e", "1..5", "1..<",
        "1..=", "2i", "1.5j", "0x10i", "1a", "3.14159", "6.02e23",
        "\"", "\"abc\"", "\"a\\nb\\t\\\"q\\\"\"", "\"'\"", "\"\\x41\"", "\"\\u00e9\"", "\"\\q\"", "\"caf\xC3\xA9\"",
        "'", "'a'", "'\"'", "'ab'", "''", "'\\n'", "'\\''", "'\\x7f'", "'\\q'", "'\xC3\xA9'", "`", "`raw\nx`",
        "\"\\377\\400\"", "\"\\0\"", "'\\U0010FFFF'", "'\\U00110000'", "\"\\uD800\\uE000\"", "\"\\x4\"", "\"\\u12",
        "\"\xEF\xBB\xBF\"", "/* \xE2\x80\x94 */", "/*/", "/* a /*/ b */", "// \xCE\xBB",
        "\\", "\\\n", "/", "//", "// text", "//\r\r", "/*", "*/", "/* c */", "#!", "#", "!", "*", "=", "==", "!=",
        "+", "++", "+=", "-", "--", "---", "->", "-=", "%", "%%", "%%=", "%=", "&", "&&", "&&=", "&=", "&~", "&~=",
        "|", "||", "||=", "|=", "~", "~=", "<", "<<", "<<=", "<=", ">", ">>", ">>=", ">=", "@", "$", "^", "?", "(",
        ")", "[", "]", "{", "}", ":", ";", ",", ".", "..", "...", "..<", "..=", std::string_view("\0", 1),
        "\x80", "\xFF", "\xC2", "\xEF\xBB\xBF", "\xED\xA0\x80", "\xF0\x9F\x98\x80", "\x7F", "\x0C"};
    uint32_t rng = 2463534242u;
    auto next = [&rng] {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return rng;
    };
    for (int round = 0; round < 4000; round++) {
        std::string text;
        for (uint32_t i = next() % 40; i > 0; i--) text += pieces[next() % std::size(pieces)];
        // An exact copy, so that any read past the end of the text shows under
        // the address sanitizer.
        const std::vector<char> exact(text.begin(), text.end());
        const std::string_view src(exact.data(), exact.size());
        const std::string what = "text " + ::testing::PrintToString(text);

        test::Diag_Recorder rec;
        // Some rounds with custom keywords (one of them a single byte).
        std::string_view customs[] = {"count_3", "x", "ifx"};
        const Custom_Keywords_Guard guard(round % 4 >= 2 ? runtime::Slice<std::string_view>{customs, 3}
                                                         : runtime::Slice<std::string_view>{});
        Scan_State s;
        if (round % 2 == 1) s.scan_options = {Scan_Option::Auto_Semicolons};
        init(s, src, "f.vesk", test::record_diag);
        for (int i = 0; i <= static_cast<int>(text.size()) + 2; i++) {
            const size_t before = rec.diags.size();
            Scan_State general = s;
            const Token fast = scan(s);
            const std::vector<Diag> fast_diags(rec.diags.begin() + static_cast<ptrdiff_t>(before), rec.diags.end());
            rec.diags.resize(before);
            const Token slow = scan_general(general);
            const std::vector<Diag> slow_diags(rec.diags.begin() + static_cast<ptrdiff_t>(before), rec.diags.end());
            rec.diags.resize(before);

            const std::string at = what + " token " + std::to_string(i);
            EXPECT_EQ(fast.kind, slow.kind) << at;
            EXPECT_EQ(fast.text.data(), slow.text.data()) << at;
            EXPECT_EQ(fast.text.size(), slow.text.size()) << at;
            EXPECT_EQ(fast.pos, slow.pos) << at;
            EXPECT_EQ(fast_diags, slow_diags) << at;
            expect_same_state(s, general, at);
            if (::testing::Test::HasFailure() || fast.kind == K::EOF_) break;
        }
        if (::testing::Test::HasFailure()) return;
    }
}

// ---- Copies ------------------------------------------------------------------------

TEST(Scanner, ACopiedStateScansOnIdentically) {
    const std::string_view src =
        "package main\n"
        "import \"core:fmt\"\n"
        "main :: proc() { /* nested /* c */ */\n"
        "    x := 0x1F + 1.5e3 - 'a' // done\n"
        "    s := `raw\nstring` \\\n"
        "      + \"esc\\n\" \x80\n"
        "}\n";
    Scan_State s;
    s.scan_options = {Scan_Option::Auto_Semicolons};
    init(s, src, "copy.vesk", nullptr);
    std::vector<Token> all;
    for (Token t = scan(s); t.kind != K::EOF_; t = scan(s)) all.push_back(t);
    const int64_t total_errors = s.scan_error_count;
    ASSERT_GT(all.size(), 30u);
    ASSERT_EQ(total_errors, 2);

    for (size_t at = 0; at <= all.size(); at += 3) {
        init(s, src, "copy.vesk", nullptr);
        for (size_t i = 0; i < at; i++) scan(s);
        const Scan_State copy = s;
        // Scan ahead, then go back to the copy: the stream goes on as before.
        for (int i = 0; i < 5; i++) scan(s);
        s = copy;
        for (size_t i = at; i < all.size(); i++) {
            const Token t = scan(s);
            ASSERT_EQ(t.kind, all[i].kind) << "from " << at << " token " << i;
            ASSERT_EQ(t.text.data(), all[i].text.data());
            ASSERT_EQ(t.text.size(), all[i].text.size());
            ASSERT_EQ(t.pos, all[i].pos);
        }
        EXPECT_EQ(scan(s).kind, K::EOF_);
        EXPECT_EQ(s.scan_error_count, total_errors);
    }
}

TEST(Scanner, InitRestartsAndKeepsOptions) {
    Scan_State s;
    s.scan_options = {Scan_Option::Auto_Semicolons};
    init(s, "\x80 x", "a");
    while (scan(s).kind != K::EOF_) {
    }
    EXPECT_EQ(s.scan_error_count, 2);
    init(s, "y", "b");
    EXPECT_EQ(s.scan_options, Scan_Options{Scan_Option::Auto_Semicolons});
    EXPECT_EQ(s.scan_error_count, 0);
    const Token t = scan(s);
    EXPECT_EQ(t.kind, K::Ident);
    EXPECT_EQ(t.pos, (Pos{"b", 0, 1, 1}));
    EXPECT_TRUE(is_newline(scan(s)));
}

}  // namespace
}  // namespace vesk_tokenizer
