// Field prefixes: `using` and the '#' directives written before an entry of a
// field list, read into a flag set and checked against what the list allows.

#include <array>
#include <cstddef>

#include "core/vesk/ast/ast.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::Field_Flag;
using vesk_ast::Field_Flags;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

namespace {

constexpr size_t FIELD_FLAG_COUNT = vesk_ast::field_flag_strings.size();

std::string_view flag_text(Field_Flag flag) { return vesk_ast::field_flag_strings[static_cast<size_t>(flag)]; }

}  // namespace

Field_Flag is_token_field_prefix(Parse_State& p) {
    switch (p.current_token.kind) {
        case Token_Kind::Using:
            advance_token(p);
            return Field_Flag::Using;
        case Token_Kind::Hash: {
            advance_token(p);
            // The name is taken whatever it is, so a stray "#1" cannot stall the reader.
            const Token name = advance_token(p);
            if (name.kind != Token_Kind::Ident) return Field_Flag::Unknown;
            for (const vesk_ast::Field_Hash_Flag& entry : vesk_ast::field_hash_flag_strings) {
                if (entry.name == name.text) return entry.flag;
            }
            return Field_Flag::Unknown;
        }
        default:
            return Field_Flag::Invalid;
    }
}

Field_Flags parse_field_prefixes(Parse_State& p) {
    std::array<int64_t, FIELD_FLAG_COUNT> counts{};
    for (;;) {
        const Field_Flag flag = is_token_field_prefix(p);
        if (flag == Field_Flag::Invalid) break;
        if (flag == Field_Flag::Unknown) {
            error(p, p.previous_token.pos, "unknown prefix kind '#{}'", p.previous_token.text);
            continue;
        }
        counts[static_cast<size_t>(flag)] += 1;
    }

    Field_Flags set;
    for (size_t i = static_cast<size_t>(Field_Flag::Ellipsis); i < FIELD_FLAG_COUNT; ++i) {
        const auto flag = static_cast<Field_Flag>(i);
        if (counts[i] > 1) error(p, p.current_token.pos, "multiple '{}' in this field list", flag_text(flag));
        if (counts[i] > 0) set.incl(flag);
    }
    return set;
}

Field_Flags check_field_flag_prefixes(Parse_State& p, int64_t name_count, Field_Flags allowed_flags,
                                      Field_Flags set_flags) {
    if (name_count > 1 && set_flags.has(Field_Flag::Using)) {
        error(p, p.current_token.pos, "cannot apply 'using' to more than one of the same type");
        set_flags.excl(Field_Flag::Using);
    }
    for (size_t i = 0; i < FIELD_FLAG_COUNT; ++i) {
        const auto flag = static_cast<Field_Flag>(i);
        if (set_flags.has(flag) && !allowed_flags.has(flag)) {
            error(p, p.current_token.pos, "'{}' is not allowed within this field list", flag_text(flag));
            set_flags.excl(flag);
        }
    }
    return set_flags;
}

}  // namespace vesk_parser
