#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "core/vesk/tokenizer/internal/char_classes.h"
#include "core/vesk/tokenizer/scanner.h"
#include "core/vesk/tokenizer/test_helpers.h"

namespace vesk_tokenizer {
namespace {

using K = Token_Kind;
using test::Diag;
using test::scan_all;
using test::Tok;

struct Case {
    std::string_view src;
    std::vector<Tok> toks;
    std::vector<Diag> diags;
};

void check(const Case& c, bool auto_semicolons = false) {
    const auto r = scan_all(c.src, auto_semicolons);
    EXPECT_EQ(r.toks(), c.toks) << c.src;
    EXPECT_EQ(r.diags, c.diags) << c.src;
    EXPECT_EQ(r.error_count, static_cast<int64_t>(c.diags.size())) << c.src;
}

TEST(Literals, Strings) {
    const Case cases[] = {
        {R"("abc")", {{K::String, R"("abc")"}}, {}},
        {R"("a\"b" x)", {{K::String, R"("a\"b")"}, {K::Ident, "x"}}, {}},
        {R"("\a\b\e\f\n\t\v\r\\\'\"")", {{K::String, R"("\a\b\e\f\n\t\v\r\\\'\"")"}}, {}},
        {"\"abc", {{K::String, "\"abc"}}, {{1, 1, "string literal was not terminated"}}},
        {"x \"ab\ncd\"", {{K::Ident, "x"}, {K::String, "\"ab"}, {K::Ident, "cd"}, {K::String, "\""}},
         {{1, 3, "string literal was not terminated"}, {2, 3, "string literal was not terminated"}}},
        // A raw string keeps backslashes and may span lines.
        {"`a\\b\nc` x", {{K::String, "`a\\b\nc`"}, {K::Ident, "x"}}, {}},
        {"`\\`", {{K::String, "`\\`"}}, {}},
        {"`abc", {{K::String, "`abc"}}, {{1, 1, "raw string literal was not terminated"}}},
        // Reported at the opening quote's own line and column.
        {"x\n  `ab\ncd", {{K::Ident, "x"}, {K::String, "`ab\ncd"}}, {{2, 3, "raw string literal was not terminated"}}},
    };
    for (const Case& c : cases) check(c);
}

TEST(Literals, StringCutByANewlineLeavesTheNewlineForTheSemicolon) {
    check({"s := \"abc\nx",
           {{K::Ident, "s"}, {K::Colon, ":"}, {K::Eq, "="}, {K::String, "\"abc"}, {K::Semicolon, "\n"},
            {K::Ident, "x"}, {K::Semicolon, "\n"}},
           {{1, 6, "string literal was not terminated"}}},
          true);
}

TEST(Literals, Escapes) {
    const Case cases[] = {
        {R"("\377")", {{K::String, R"("\377")"}}, {}},
        {R"("\400")", {{K::String, R"("\400")"}}, {{1, 3, "escape sequence is an invalid Unicode code point"}}},
        {R"("\12")", {{K::String, R"("\12")"}}, {{1, 5, "illegal character 34 in escape sequence"}}},
        {R"("\8")", {{K::String, R"("\8")"}}, {{1, 3, "unknown escape sequence"}}},
        {R"("\q")", {{K::String, R"("\q")"}}, {{1, 3, "unknown escape sequence"}}},
        {R"("\x7f\xFF")", {{K::String, R"("\x7f\xFF")"}}, {}},
        // One hex digit before the closing quote: the quote still ends the string.
        {R"("\x4" y)", {{K::String, R"("\x4")"}, {K::Ident, "y"}}, {{1, 5, "illegal character 34 in escape sequence"}}},
        {"\"\\x\xC3\xA9\"", {{K::String, "\"\\x\xC3\xA9\""}}, {{1, 4, "illegal character 233 in escape sequence"}}},
        {R"("\uD7FF\uE000")", {{K::String, R"("\uD7FF\uE000")"}}, {}},
        {R"("\uD800")", {{K::String, R"("\uD800")"}}, {{1, 3, "escape sequence is an invalid Unicode code point"}}},
        {R"("\udfff")", {{K::String, R"("\udfff")"}}, {{1, 3, "escape sequence is an invalid Unicode code point"}}},
        {R"("\U0010FFFF")", {{K::String, R"("\U0010FFFF")"}}, {}},
        {R"("\U00110000")", {{K::String, R"("\U00110000")"}},
         {{1, 3, "escape sequence is an invalid Unicode code point"}}},
        {R"("\UFFFFFFFF")", {{K::String, R"("\UFFFFFFFF")"}},
         {{1, 3, "escape sequence is an invalid Unicode code point"}}},
        // Escapes cut by the end of the input.
        {"\"\\", {{K::String, "\"\\"}},
         {{1, 3, "escape sequence was not terminated"}, {1, 1, "string literal was not terminated"}}},
        {"\"\\u12", {{K::String, "\"\\u12"}},
         {{1, 6, "escape sequence was not terminated"}, {1, 1, "string literal was not terminated"}}},
    };
    for (const Case& c : cases) check(c);
}

TEST(Literals, Runes) {
    const Case cases[] = {
        {"'a'", {{K::Rune, "'a'"}}, {}},
        {"'\xC3\xA9'", {{K::Rune, "'\xC3\xA9'"}}, {}},
        {R"('\n')", {{K::Rune, R"('\n')"}}, {}},
        {R"('\'')", {{K::Rune, R"('\'')"}}, {}},
        {R"('\x41')", {{K::Rune, R"('\x41')"}}, {}},
        {R"('\U0001F600')", {{K::Rune, R"('\U0001F600')"}}, {}},
        {"'ab'", {{K::Rune, "'ab'"}}, {{1, 1, "illegal rune literal"}}},
        {"''", {{K::Rune, "''"}}, {{1, 1, "illegal rune literal"}}},
        {R"('\n\n')", {{K::Rune, R"('\n\n')"}}, {{1, 1, "illegal rune literal"}}},
        // A bad escape makes the literal invalid: only the escape is reported.
        {R"('\q')", {{K::Rune, R"('\q')"}}, {{1, 3, "unknown escape sequence"}}},
        {R"('\x4')", {{K::Rune, R"('\x4')"}}, {{1, 5, "illegal character 39 in escape sequence"}}},
        {R"('\400\z')", {{K::Rune, R"('\400\z')"}},
         {{1, 3, "escape sequence is an invalid Unicode code point"}, {1, 7, "unknown escape sequence"}}},
        {"'a", {{K::Rune, "'a"}}, {{1, 1, "rune literal not terminated"}}},
        {"'ab\nc", {{K::Rune, "'ab"}, {K::Ident, "c"}}, {{1, 1, "rune literal not terminated"}}},
        {"'\\q\nc", {{K::Rune, "'\\q"}, {K::Ident, "c"}}, {{1, 3, "unknown escape sequence"}}},
        {"'\\x", {{K::Rune, "'\\x"}}, {{1, 4, "escape sequence was not terminated"}}},
    };
    for (const Case& c : cases) check(c);
}

TEST(Literals, Numbers) {
    const Case cases[] = {
        {"0", {{K::Integer, "0"}}, {}},
        {"42", {{K::Integer, "42"}}, {}},
        {"0123 08", {{K::Integer, "0123"}, {K::Integer, "08"}}, {}},
        {"1_000 1__", {{K::Integer, "1_000"}, {K::Integer, "1__"}}, {}},
        {"_1", {{K::Ident, "_1"}}, {}},
        // Prefixes.
        {"0b1010 0o17 0d99 0z1ab 0xdeadBEEF", {{K::Integer, "0b1010"}, {K::Integer, "0o17"}, {K::Integer, "0d99"},
                                               {K::Integer, "0z1ab"}, {K::Integer, "0xdeadBEEF"}}, {}},
        {"0x", {{K::Invalid, "0x"}}, {{1, 3, "illegal hexadecimal integer"}}},
        {"0x_", {{K::Integer, "0x_"}}, {}},
        {"0b", {{K::Invalid, "0b"}}, {{1, 3, "illegal binary integer"}}},
        {"0o", {{K::Invalid, "0o"}}, {{1, 3, "illegal octal integer"}}},
        {"0d", {{K::Invalid, "0d"}}, {{1, 3, "illegal decimal integer"}}},
        {"0zc", {{K::Invalid, "0z"}, {K::Ident, "c"}}, {{1, 3, "illegal dozenal integer"}}},
        // After the prefix's own digits, decimal digits go on in the same token.
        {"0b12", {{K::Integer, "0b12"}}, {}},
        {"0b2", {{K::Invalid, "0b2"}}, {{1, 3, "illegal binary integer"}}},
        {"0x1F.5e3", {{K::Float, "0x1F.5e3"}}, {}},
        // Hexadecimal floats.
        {"0h3C00", {{K::Integer, "0h3C00"}}, {}},
        {"0h3C00_0000 0h0123456789abcdef", {{K::Integer, "0h3C00_0000"}, {K::Integer, "0h0123456789abcdef"}}, {}},
        {"0h3C0", {{K::Integer, "0h3C0"}},
         {{1, 6, "invalid hexadecimal floating-point number, expected 4, 8, or 16 digits, got 3"}}},
        {"0h_", {{K::Integer, "0h_"}},
         {{1, 4, "invalid hexadecimal floating-point number, expected 4, 8, or 16 digits, got 0"}}},
        {"0h", {{K::Invalid, "0h"}}, {{1, 3, "illegal hexadecimal floating-point number"}}},
        // Ranges after a number stay operators.
        {"1..5", {{K::Integer, "1"}, {K::Ellipsis, ".."}, {K::Integer, "5"}}, {}},
        {"1..<5", {{K::Integer, "1"}, {K::Range_Half, "..<"}, {K::Integer, "5"}}, {}},
        {"0..=5", {{K::Integer, "0"}, {K::Range_Full, "..="}, {K::Integer, "5"}}, {}},
        {"0x1..2", {{K::Integer, "0x1"}, {K::Ellipsis, ".."}, {K::Integer, "2"}}, {}},
        // Fractions and exponents.
        {"1.", {{K::Float, "1."}}, {}},
        {"1.e5", {{K::Float, "1.e5"}}, {}},
        {"1.a", {{K::Float, "1."}, {K::Ident, "a"}}, {}},
        {"1e-5 1E+5 2.5e10", {{K::Float, "1e-5"}, {K::Float, "1E+5"}, {K::Float, "2.5e10"}}, {}},
        {"1e", {{K::Float, "1e"}}, {{1, 3, "illegal floating-point exponent"}}},
        {"1e+x", {{K::Float, "1e+"}, {K::Ident, "x"}}, {{1, 4, "illegal floating-point exponent"}}},
        // Imaginary suffixes.
        {"2i 1.5j 1e3k 0x10i", {{K::Imag, "2i"}, {K::Imag, "1.5j"}, {K::Imag, "1e3k"}, {K::Imag, "0x10i"}}, {}},
        // A leading point.
        {".5 .5e3 .5i", {{K::Float, ".5"}, {K::Float, ".5e3"}, {K::Imag, ".5i"}}, {}},
        {".5.5", {{K::Float, ".5.5"}}, {}},
        {"1.5.5", {{K::Float, "1.5"}, {K::Float, ".5"}}, {}},
        {"x.0", {{K::Ident, "x"}, {K::Float, ".0"}}, {}},
    };
    for (const Case& c : cases) check(c);
}

TEST(Literals, DigitValues) {
    EXPECT_EQ(digit_val('0'), 0);
    EXPECT_EQ(digit_val('9'), 9);
    EXPECT_EQ(digit_val('a'), 10);
    EXPECT_EQ(digit_val('F'), 15);
    EXPECT_EQ(digit_val('g'), 16);
    EXPECT_EQ(digit_val('_'), 16);
    EXPECT_EQ(digit_val(-1), 16);
    EXPECT_EQ(digit_val(0xFF10), 16);  // full-width digit zero
}

}  // namespace
}  // namespace vesk_tokenizer
