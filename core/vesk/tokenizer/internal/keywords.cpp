#include "core/vesk/tokenizer/internal/keywords.h"

namespace vesk_tokenizer {

Token_Kind keyword_kind(std::string_view text) {
    if (text.size() <= MAX_KEYWORD_SIZE) {
        const int32_t k = BLOCK_KEYWORDS.kind[block_keyword_slot(first_eight_bytes(text), BLOCK_KEYWORDS.multiplier)];
        if (k != static_cast<int32_t>(Token_Kind::Ident) && tokens[k] == text) return static_cast<Token_Kind>(k);
    }
    for (int64_t i = 0; i < custom_keyword_tokens.len; i++) {
        if (custom_keyword_tokens[i] == text) {
            return static_cast<Token_Kind>(static_cast<int32_t>(Token_Kind::B_Custom_Keyword_Begin) + 1 + static_cast<int32_t>(i));
        }
    }
    return Token_Kind::Ident;
}

}  // namespace vesk_tokenizer
