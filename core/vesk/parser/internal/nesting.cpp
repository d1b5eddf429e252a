#include "core/vesk/parser/internal/nesting.h"

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

vesk_ast::Expr* skip_too_deep_expr(Parse_State& p) {
    const Token start = p.current_token;
    if (!p.nesting_error_reported) error(p, start.pos, "expression is nested too deeply");
    p.nesting_error_reported = true;
    // Brackets opened and conditionals ("?", "if", "when") begun inside the
    // skipped text; their closers, ":" and "else" are skipped with them.
    int64_t open_brackets = 0;
    int64_t open_conditionals = 0;
    bool skipped = false;
    for (;;) {
        const Token_Kind kind = p.current_token.kind;
        if (kind == Token_Kind::EOF_) break;
        const int64_t delta = bracket_delta(kind);
        if (delta < 0 && open_brackets == 0) break;  // the enclosing construct's closer
        open_brackets += delta;
        switch (kind) {
            case Token_Kind::Question:
            case Token_Kind::If:
            case Token_Kind::When:
                if (open_brackets == 0) open_conditionals += 1;
                break;
            case Token_Kind::Colon:
            case Token_Kind::Else:
                if (open_brackets == 0) {
                    if (open_conditionals == 0) goto done;
                    open_conditionals -= 1;
                }
                break;
            case Token_Kind::Comma:
            case Token_Kind::Semicolon:
                if (open_brackets == 0) goto done;
                break;
            default:
                break;
        }
        advance_token(p);
        skipped = true;
    }
done:
    const auto end = skipped ? end_pos(p.previous_token) : start.pos;
    return vesk_ast::expr_of(vesk_ast::new_from_positions<vesk_ast::Bad_Expr>(start.pos, end));
}

}  // namespace vesk_parser
