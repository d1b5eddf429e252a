#include "core/vesk/tokenizer/token.h"

namespace vesk_tokenizer {

runtime::Slice<std::string_view> custom_keyword_tokens{};

bool is_newline(const Token& tok) {
    return tok.kind == Token_Kind::Semicolon && tok.text == "\n";
}

std::string_view to_string(Token_Kind kind) {
    const int32_t k = static_cast<int32_t>(kind);
    if (k >= 0 && k < static_cast<int32_t>(Token_Kind::COUNT)) return tokens[k];
    if (k > static_cast<int32_t>(Token_Kind::B_Custom_Keyword_Begin)) {
        // The index is taken as an unsigned 16-bit number.
        const auto index = static_cast<uint16_t>(k - static_cast<int32_t>(Token_Kind::B_Custom_Keyword_Begin) - 1);
        if (index < custom_keyword_tokens.len) return custom_keyword_tokens[index];
    }
    return "Invalid";
}

std::string_view token_to_string(const Token& tok) {
    if (is_newline(tok)) return "newline";
    return to_string(tok.kind);
}

bool is_operator(Token_Kind kind) {
    switch (kind) {
    case Token_Kind::In:
    case Token_Kind::Not_In:
    case Token_Kind::If:
        return true;
    default:
        return kind >= Token_Kind::B_Operator_Begin && kind <= Token_Kind::B_Operator_End;
    }
}

bool is_assignment_operator(Token_Kind kind) {
    return kind == Token_Kind::Eq || (kind > Token_Kind::B_Assign_Op_Begin && kind < Token_Kind::B_Assign_Op_End);
}

}  // namespace vesk_tokenizer
