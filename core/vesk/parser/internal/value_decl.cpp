// Constant and variable declarations, after their names and first ":".

#include "core/runtime/slice.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/recovery.h"
#include "core/vesk/parser/internal/token_stream.h"

namespace vesk_parser {

using vesk_ast::Expr;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

vesk_ast::Decl* parse_value_decl(Parse_State& p, runtime::Slice<Expr*> names, vesk_ast::Comment_Group* docs) {
    const vesk_tokenizer::Pos start = names[0]->expr_base.pos;
    bool is_mutable = true;
    Expr* type = parse_type_or_ident(p);
    runtime::Slice<Expr*> values{};

    const Token_Kind kind = p.current_token.kind;
    if (kind == Token_Kind::Eq || kind == Token_Kind::Colon) {
        is_mutable = advance_token(p).kind != Token_Kind::Colon;
        values = parse_rhs_expr_list(p);
        if (values.len > names.len) {
            error(p, p.current_token.pos, "too many values on the right-hand side of the declaration");
        } else if (values.len < names.len && !is_mutable) {
            error(p, p.current_token.pos, "all constant declarations must be defined");
        }
    }

    if (is_mutable && type == nullptr && values.len == 0) {
        const Token tok = p.current_token;
        error(p, tok.pos, "missing variable type or initialization");
        return &vesk_ast::new_from_positions<vesk_ast::Bad_Decl>(start, end_pos(tok))->node;
    }

    // In control-statement headers (negative depth) the caller handles what follows.
    if (p.expression_depth >= 0) {
        const bool brace_on_same_line = p.current_token.kind == Token_Kind::Close_Brace &&
                                        p.current_token.pos.line == p.previous_token.pos.line;
        if (!brace_on_same_line) {
            // A constant may end where its last value needs no semicolon (a procedure literal).
            const Expr* last = !is_mutable && values.len > 0 ? values[values.len - 1] : nullptr;
            expect_semicolon(p, vesk_ast::base_node(last));
        }
    }

    // Only at file scope must every name have its value; inside a procedure
    // `a, b := f()` takes several results from one call.
    if (p.enclosing_procedure == nullptr && values.len > 0 && values.len != names.len) {
        error(p, values[0]->expr_base.pos, "expected {} expressions on the right-hand side, got {}", names.len,
              values.len);
    }

    auto* decl = vesk_ast::new_from_positions<vesk_ast::Value_Decl>(start, end_pos(p.previous_token));
    decl->docs = docs;
    decl->names = names;
    decl->type = type;
    decl->values = values;
    decl->is_mutable = is_mutable;
    return &decl->node;
}

}  // namespace vesk_parser
