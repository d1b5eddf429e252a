#pragma once
// Classes of characters, shared by the general and the fast path: which
// characters make identifiers, blanks, line ends and plain comment text, and
// the values of digits.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vesk_tokenizer {

/// Bits of `CHAR_CLASSES`.
enum Char_Class : uint8_t {
    Letter = 1,         ///< may start an identifier
    Digit = 2,          ///< may continue one
    Blank = 4,          ///< ' ', '\t', '\r'
    Line_Text = 8,      ///< plain ASCII inside a line comment (no NUL, no line end)
    Block_Text = 16,    ///< plain ASCII inside a block comment (also no '*' or '/')
    Ascii_Ident = 32,   ///< ASCII letters, digits and '_'
    Line_End = 64,      ///< '\n'
};

/// Builds `CHAR_CLASSES`: Letter and Digit read a value as a code
/// point (Latin-1 for 0x80 and up); the others are byte classes of plain ASCII.
constexpr std::array<uint8_t, 256> make_char_classes() {
    std::array<uint8_t, 256> t{};
    for (int c = 'a'; c <= 'z'; c++) t[static_cast<size_t>(c)] = Letter;
    for (int c = 'A'; c <= 'Z'; c++) t[static_cast<size_t>(c)] = Letter;
    for (int c = '0'; c <= '9'; c++) t[static_cast<size_t>(c)] = Digit;
    t['_'] = Letter;
    t[0xAA] = t[0xB5] = t[0xBA] = Letter;
    for (int c = 0xC0; c <= 0xFF; c++) {
        if (c != 0xD7 && c != 0xF7) t[static_cast<size_t>(c)] = Letter;
    }
    for (int c = 0; c < 0x80; c++) {
        if (t[static_cast<size_t>(c)] != 0) t[static_cast<size_t>(c)] |= Ascii_Ident;
    }
    t[' '] |= Blank;
    t['\t'] |= Blank;
    t['\r'] |= Blank;
    t['\n'] |= Line_End;
    for (int c = 1; c < 0x80; c++) {
        if (c == '\n') continue;
        t[static_cast<size_t>(c)] |= Line_Text;
        if (c != '*' && c != '/') t[static_cast<size_t>(c)] |= Block_Text;
    }
    return t;
}
/// The class bits of every value below 0x100.
inline constexpr std::array<uint8_t, 256> CHAR_CLASSES = make_char_classes();

/// Letters of identifiers: '_', ASCII and Latin-1 letters, and the Unicode
/// letters of the Basic Multilingual Plane.
bool is_letter(int32_t r);

/// ASCII decimal digits only.
inline bool is_digit(int32_t r) { return r >= '0' && r <= '9'; }

/// A character that may continue an identifier: a letter or an ASCII digit.
inline bool is_ident_rune(int32_t r) {
    if (r >= 0 && r < 0x100) return (CHAR_CLASSES[static_cast<size_t>(r)] & (Letter | Digit)) != 0;
    return is_letter(r);
}

/// Value of a hexadecimal digit; 16 for any other character.
constexpr int32_t digit_val(int32_t r) {
    if (r >= '0' && r <= '9') return r - '0';
    if (r >= 'a' && r <= 'f') return r - 'a' + 10;
    if (r >= 'A' && r <= 'F') return r - 'A' + 10;
    return 16;
}

}  // namespace vesk_tokenizer
