#pragma once
// Test helpers for the expression grammar: a compact printed form of an
// expression tree, and a runner that parses one expression from a text with
// chosen state settings and collects the tree, the diagnostics and the token
// left current.
//
// Printed form: every node in Lisp style, in source order of its parts.
// Leaves print their text (`a`, `1`, `"s"`, `---`, `context`, `typeid`, `$T`);
// procedure types, literals and field lists print as told at `print_proc_type`,
// `print_field_list` and `body_text`;
// `nil` stands for an absent child, `Bad` for a `Bad_Expr`. With positions,
// each node's head is followed by `@line:col-line:col`. A node printed as its
// head and then every child in field order takes its children from the
// tree's own list (children.h); the others name the fields they print.

#include <string>
#include <string_view>
#include <vector>

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/children.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/parser_test_support.h"

namespace vesk_parser::test {

/// The node behind `e` as a `T`, for code that has switched on the tag already.
template <class T>
const T* node_as(const vesk_ast::Expr* e) {
    return static_cast<const T*>(e->derived_expr.ptr);
}

struct Expr_Printer {
    bool with_positions = false;
    std::string out;

    void head(std::string_view text, const vesk_ast::Expr* e) {
        out += text;
        if (with_positions) {
            const vesk_ast::Node& n = e->expr_base;
            out += fmt::format("@{}:{}-{}:{}", n.pos.line, n.pos.column, n.end.line, n.end.column);
        }
    }

    void open(std::string_view text, const vesk_ast::Expr* e) {
        out += '(';
        head(text, e);
    }

    void child(const vesk_ast::Expr* e) {
        out += ' ';
        print(e);
    }

    void child(const vesk_ast::Ident* ident) { child(ident != nullptr ? &ident->node : nullptr); }

    void child(const vesk_ast::Call_Expr* call) { child(vesk_ast::expr_of(call)); }

    // A bit field's field: "(bits name type size)".
    void child(const vesk_ast::Bit_Field_Field* f) {
        out += " (";
        node_head("bits", f->node);
        children(f);
        out += ')';
    }

    void child(const vesk_ast::Field* f) {
        out += ' ';
        print_field(f);
    }

    template <class P>
    void child(const runtime::Slice<P>& list) {
        for (const P element : list) child(element);
    }

    // Every child of `n` in field order, each after a space: "nil" for an
    // absent one, a list element by element.
    template <class T>
    void children(const T* n) {
        vesk_ast::for_each_child_field(*n, [this](const auto& field) { child(field); });
    }

    void word(std::string_view text) {
        out += ' ';
        out += text;
    }

    void node_head(std::string_view text, const vesk_ast::Node& n) {
        out += text;
        if (with_positions) out += fmt::format("@{}:{}-{}:{}", n.pos.line, n.pos.column, n.end.line, n.end.column);
    }

    // "{n}" for a braced body of n statements, "do{n}" for a "do" body, "---" for none.
    static std::string body_text(const vesk_ast::Stmt* body) {
        if (body == nullptr) return "---";
        const auto* block = vesk_ast::as<vesk_ast::Block_Stmt>(body);
        if (block == nullptr) return "?body";
        return fmt::format("{}{{{}}}", block->uses_do ? "do" : "", block->stmts.len);
    }

    // A field: "(field names... : type = default tag {flags})", the last three when present.
    void print_field(const vesk_ast::Field* f) {
        out += '(';
        node_head("field", f->node);
        for (const vesk_ast::Expr* name : f->names) child(name);
        word(":");
        child(f->type);
        if (f->default_value != nullptr) {
            word("=");
            child(f->default_value);
        }
        if (f->tag.kind != vesk_tokenizer::Token_Kind::Invalid) word(f->tag.text);
        if (!f->flags.empty()) {
            std::string flags;
            for (size_t i = 0; i < vesk_ast::field_flag_strings.size(); ++i) {
                if (!f->flags.has(static_cast<vesk_ast::Field_Flag>(i))) continue;
                if (!flags.empty()) flags += ',';
                flags += vesk_ast::field_flag_strings[i];
            }
            word("{" + flags + "}");
        }
        out += ')';
    }

    // A field list: "(fields field...)"; "nil" for none.
    void print_field_list(const vesk_ast::Field_List* list) {
        if (list == nullptr) {
            out += "nil";
            return;
        }
        out += '(';
        node_head("fields", list->node);
        children(list);
        out += ')';
    }

    // "(proc conv (fields...) -> results generic #tag...)": the convention, the
    // results ("-> !" when diverging), "generic" and the tags only when present.
    void print_proc_type(const vesk_ast::Proc_Type* t) {
        using namespace vesk_ast;
        out += '(';
        node_head("proc", t->node.expr_base);
        if (const auto* conv = t->calling_convention.get_string()) word(*conv);
        if (t->calling_convention.get_extra() != nullptr) word("foreign_default");
        out += ' ';
        print_field_list(t->params);
        if (t->diverging) word("-> !");
        if (t->results != nullptr) {
            word("->");
            out += ' ';
            print_field_list(t->results);
        }
        if (t->generic) word("generic");
        constexpr std::string_view tag_names[] = {"#bounds_check", "#no_bounds_check", "#optional_ok",
                                                  "#optional_allocator_error"};
        for (size_t i = 0; i < std::size(tag_names); ++i) {
            if (t->tags.has(static_cast<Proc_Tag>(i))) word(tag_names[i]);
        }
        out += ')';
    }

    void print(const vesk_ast::Expr* e) {
        using namespace vesk_ast;
        if (e == nullptr) {
            out += "nil";
            return;
        }
        switch (e->derived_expr.tag) {
            case Any_Expr_Tag::Bad_Expr:
                head("Bad", e);
                return;
            case Any_Expr_Tag::Ident:
                head(node_as<Ident>(e)->name, e);
                return;
            case Any_Expr_Tag::Basic_Lit:
                head(node_as<Basic_Lit>(e)->tok.text, e);
                return;
            case Any_Expr_Tag::Undef:
                head("---", e);
                return;
            case Any_Expr_Tag::Implicit:
                head(node_as<Implicit>(e)->tok.text, e);
                return;
            case Any_Expr_Tag::Typeid_Type: {
                const auto* t = node_as<Typeid_Type>(e);
                if (t->specialization == nullptr) {
                    head("typeid", e);
                    return;
                }
                open("typeid/", e);
                child(t->specialization);
                break;
            }
            case Any_Expr_Tag::Ellipsis:
                open("..", e);
                children(node_as<Ellipsis>(e));
                break;
            case Any_Expr_Tag::Proc_Type:
                print_proc_type(node_as<Proc_Type>(e));
                return;
            case Any_Expr_Tag::Proc_Lit: {
                const auto* l = node_as<Proc_Lit>(e);
                open("proc_lit", e);
                out += ' ';
                print_proc_type(l->type);
                word(body_text(l->body));
                if (l->where_token.kind != Token_Kind::Invalid) {
                    word("where");
                    for (const Expr* c : l->where_clauses) child(c);
                }
                if (l->inlining == Proc_Inlining::Inline) word("inline");
                if (l->inlining == Proc_Inlining::No_Inline) word("no_inline");
                break;
            }
            case Any_Expr_Tag::Proc_Group:
                open("group", e);
                children(node_as<Proc_Group>(e));
                break;
            case Any_Expr_Tag::Paren_Expr:
                open("paren", e);
                children(node_as<Paren_Expr>(e));
                break;
            case Any_Expr_Tag::Unary_Expr: {
                const auto* u = node_as<Unary_Expr>(e);
                open(u->op.text, e);
                if (u->expr != nullptr) child(u->expr);
                break;
            }
            case Any_Expr_Tag::Binary_Expr: {
                const auto* b = node_as<Binary_Expr>(e);
                open(b->op.text, e);
                children(b);
                break;
            }
            case Any_Expr_Tag::Ternary_If_Expr: {
                const auto* t = node_as<Ternary_If_Expr>(e);
                open(t->op1.text, e);
                if (t->op1.kind == Token_Kind::Question) {
                    child(t->cond);
                    child(t->x);
                } else {
                    child(t->x);
                    child(t->cond);
                }
                word(vesk_tokenizer::token_to_string(t->op2));
                child(t->y);
                break;
            }
            case Any_Expr_Tag::Ternary_When_Expr: {
                const auto* t = node_as<Ternary_When_Expr>(e);
                open(t->op1.text, e);
                child(t->x);
                child(t->cond);
                word(vesk_tokenizer::token_to_string(t->op2));
                child(t->y);
                break;
            }
            case Any_Expr_Tag::Or_Else_Expr:
                open("or_else", e);
                children(node_as<Or_Else_Expr>(e));
                break;
            case Any_Expr_Tag::Implicit_Selector_Expr:
                open("implicit.", e);
                children(node_as<Implicit_Selector_Expr>(e));
                break;
            case Any_Expr_Tag::Type_Cast: {
                const auto* c = node_as<Type_Cast>(e);
                open(c->tok.text, e);
                children(c);
                break;
            }
            case Any_Expr_Tag::Auto_Cast:
                open("auto_cast", e);
                children(node_as<Auto_Cast>(e));
                break;
            case Any_Expr_Tag::Distinct_Type:
                open("distinct", e);
                children(node_as<Distinct_Type>(e));
                break;
            case Any_Expr_Tag::Poly_Type: {
                const auto* t = node_as<Poly_Type>(e);
                open("$", e);
                child(t->type);
                if (t->specialization != nullptr) child(t->specialization);
                break;
            }
            case Any_Expr_Tag::Pointer_Type:
                open("^", e);
                child(node_as<Pointer_Type>(e)->elem);
                break;
            case Any_Expr_Tag::Multi_Pointer_Type:
                open("[^]", e);
                children(node_as<Multi_Pointer_Type>(e));
                break;
            case Any_Expr_Tag::Dynamic_Array_Type:
                open("[dynamic]", e);
                child(node_as<Dynamic_Array_Type>(e)->elem);
                break;
            case Any_Expr_Tag::Array_Type: {
                const auto* a = node_as<Array_Type>(e);
                open("array", e);
                child(a->len);
                child(a->elem);
                break;
            }
            case Any_Expr_Tag::Map_Type:
                open("map", e);
                children(node_as<Map_Type>(e));
                break;
            case Any_Expr_Tag::Matrix_Type:
                open("matrix", e);
                children(node_as<Matrix_Type>(e));
                break;
            case Any_Expr_Tag::Comp_Lit: {
                const auto* c = node_as<Comp_Lit>(e);
                open("lit", e);
                child(c->type);
                for (const Expr* el : c->elems) child(el);
                break;
            }
            case Any_Expr_Tag::Field_Value:
                open("=", e);
                children(node_as<Field_Value>(e));
                break;
            case Any_Expr_Tag::Index_Expr:
                open("index", e);
                children(node_as<Index_Expr>(e));
                break;
            case Any_Expr_Tag::Slice_Expr: {
                const auto* s = node_as<Slice_Expr>(e);
                open("slice", e);
                child(s->expr);
                child(s->low);
                word(s->interval.text);
                child(s->high);
                break;
            }
            case Any_Expr_Tag::Matrix_Index_Expr:
                open("mindex", e);
                children(node_as<Matrix_Index_Expr>(e));
                break;
            case Any_Expr_Tag::Selector_Expr: {
                const auto* s = node_as<Selector_Expr>(e);
                open(s->op.text, e);
                children(s);
                break;
            }
            case Any_Expr_Tag::Type_Assertion:
                open("assert", e);
                children(node_as<Type_Assertion>(e));
                break;
            case Any_Expr_Tag::Deref_Expr:
                open("deref", e);
                children(node_as<Deref_Expr>(e));
                break;
            case Any_Expr_Tag::Or_Return_Expr:
                open("or_return", e);
                children(node_as<Or_Return_Expr>(e));
                break;
            case Any_Expr_Tag::Or_Branch_Expr: {
                const auto* o = node_as<Or_Branch_Expr>(e);
                open(o->token.text, e);
                child(o->expr);
                if (o->label != nullptr) child(o->label);
                break;
            }
            case Any_Expr_Tag::Call_Expr: {
                const auto* c = node_as<Call_Expr>(e);
                open("call", e);
                children(c);
                if (c->ellipsis.kind != Token_Kind::Invalid) {
                    word("|");
                    word(c->ellipsis.text);
                    if (with_positions) out += fmt::format("@{}:{}", c->ellipsis.pos.line, c->ellipsis.pos.column);
                }
                break;
            }
            case Any_Expr_Tag::Selector_Call_Expr:
                open("selcall", e);
                children(node_as<Selector_Call_Expr>(e));
                break;
            case Any_Expr_Tag::Struct_Type: {
                // "(struct #flags... #align a #field_align f (params) where c... (fields))"
                const auto* s = node_as<Struct_Type>(e);
                open("struct", e);
                if (s->is_packed) word("#packed");
                if (s->is_raw_union) word("#raw_union");
                if (s->is_no_copy) word("#no_copy");
                if (s->align != nullptr) {
                    word("#align");
                    child(s->align);
                }
                if (s->field_align != nullptr) {
                    word("#field_align");
                    child(s->field_align);
                }
                if (s->poly_params != nullptr) {
                    out += ' ';
                    print_field_list(s->poly_params);
                }
                if (s->where_token.kind != Token_Kind::Invalid) {
                    word("where");
                    for (const Expr* c : s->where_clauses) child(c);
                }
                out += ' ';
                print_field_list(s->fields);
                break;
            }
            case Any_Expr_Tag::Union_Type: {
                // "(union #kind #align a (params) where c... variants...)"
                const auto* u = node_as<Union_Type>(e);
                open("union", e);
                if (u->kind == Union_Type_Kind::no_nil) word("#no_nil");
                if (u->kind == Union_Type_Kind::shared_nil) word("#shared_nil");
                if (u->kind == Union_Type_Kind::maybe) word("#maybe");
                if (u->align != nullptr) {
                    word("#align");
                    child(u->align);
                }
                if (u->poly_params != nullptr) {
                    out += ' ';
                    print_field_list(u->poly_params);
                }
                if (u->where_token.kind != Token_Kind::Invalid) {
                    word("where");
                    for (const Expr* c : u->where_clauses) child(c);
                }
                for (const Expr* v : u->variants) child(v);
                break;
            }
            case Any_Expr_Tag::Enum_Type:
                // "(enum base elems...)", nil for no base type
                open("enum", e);
                children(node_as<Enum_Type>(e));
                break;
            case Any_Expr_Tag::Bit_Set_Type: {
                // "(bit_set elem underlying)", the last when present
                const auto* b = node_as<Bit_Set_Type>(e);
                open("bit_set", e);
                child(b->elem);
                if (b->underlying != nullptr) child(b->underlying);
                break;
            }
            case Any_Expr_Tag::Bit_Field_Type:
                // "(bit_field backing (bits name type size)...)", nil for no backing type
                open("bit_field", e);
                children(node_as<Bit_Field_Type>(e));
                break;
            case Any_Expr_Tag::Basic_Directive:
                head(fmt::format("#{}", node_as<Basic_Directive>(e)->name), e);
                return;
            case Any_Expr_Tag::Tag_Expr: {
                const auto* t = node_as<Tag_Expr>(e);
                open(fmt::format("#{}", t->name), e);
                children(t);
                break;
            }
            case Any_Expr_Tag::Helper_Type:
                open("#type", e);
                children(node_as<Helper_Type>(e));
                break;
            case Any_Expr_Tag::Relative_Type:
                open("relative", e);
                children(node_as<Relative_Type>(e));
                break;
            case Any_Expr_Tag::Inline_Asm_Expr: {
                // "(asm params... -> result #options... text constraints)"
                const auto* a = node_as<Inline_Asm_Expr>(e);
                open("asm", e);
                for (const Expr* t : a->param_types) child(t);
                if (a->return_type != nullptr) {
                    word("->");
                    child(a->return_type);
                }
                if (a->has_side_effects) word("#side_effects");
                if (a->is_align_stack) word("#align_stack");
                if (a->dialect == Inline_Asm_Dialect::ATT) word("#att");
                if (a->dialect == Inline_Asm_Dialect::Intel) word("#intel");
                child(a->asm_string);
                child(a->constraints_string);
                break;
            }
            default:
                out += fmt::format("?{}", static_cast<uint64_t>(e->derived_expr.tag));
                return;
        }
        out += ')';
    }
};

inline std::string print_expr(const vesk_ast::Expr* e, bool with_positions = false) {
    Expr_Printer printer{with_positions, {}};
    printer.print(e);
    return printer.out;
}

/// State settings a case parses under; the defaults are those of a statement.
struct Expr_Setup {
    bool lhs = false;
    int64_t expression_depth = 0;
    bool ranges_allowed = false;
    bool in_operator_allowed = false;
    bool types_allowed = false;
    bool inside_type = false;
};

/// The settings `parse_type_or_ident` gives the operand of a type.
constexpr Expr_Setup TYPE_POSITION{.lhs = true, .expression_depth = -1, .types_allowed = true, .inside_type = true};

/// What one parse produced.
struct Expr_Outcome {
    vesk_ast::Expr* expr = nullptr;
    std::string tree;                ///< `print_expr` of the result
    std::vector<Short_Diag> diags;   ///< every diagnostic, in order
    std::string next;                ///< `token_to_string` of the token left current
    Parse_State state{};             ///< the state after the parse
};

/// Parses single expressions and checks what the parse leaves behind.
class Expr_Test : public Parser_Test {
public:
    /// Parses one expression from `src` with `parse_expr` under `setup`.
    static Expr_Outcome parse(std::string_view src, Expr_Setup setup = {}, bool positions = false,
                              bool auto_semicolons = true) {
        recorded().clear();
        Parse_State p = recording_parser();
        vesk_ast::File* file = make_file(src);
        start(p, file);
        if (!auto_semicolons) {
            p.scanner.scan_options = vesk_tokenizer::Scan_Options{};
            vesk_tokenizer::init(p.scanner, file->src, file->fullpath, p.error_hook);
            p.current_token = {};
            advance_token(p);
        }
        p.expression_depth = setup.expression_depth;
        p.ranges_allowed = setup.ranges_allowed;
        p.in_operator_allowed = setup.in_operator_allowed;
        p.types_allowed = setup.types_allowed;
        p.inside_type = setup.inside_type;

        Expr_Outcome out;
        out.expr = parse_expr(p, setup.lhs);
        out.tree = print_expr(out.expr, positions);
        out.diags = short_diags();
        out.next = std::string(vesk_tokenizer::token_to_string(p.current_token));

        // Whatever happened inside, the context fields are back and every error was counted.
        EXPECT_EQ(p.expression_depth, setup.expression_depth);
        EXPECT_EQ(p.ranges_allowed, setup.ranges_allowed);
        EXPECT_EQ(p.in_operator_allowed, setup.in_operator_allowed);
        EXPECT_EQ(p.types_allowed, setup.types_allowed);
        EXPECT_EQ(p.inside_type, setup.inside_type);
        EXPECT_EQ(p.recursion_depth, 0);
        EXPECT_FALSE(p.nesting_error_reported);
        EXPECT_EQ(file->syntax_error_count, static_cast<int64_t>(out.diags.size()));
        out.state = p;
        return out;
    }
};

/// One row of a table: the text, its printed tree, the exact diagnostics and
/// the token left current (`token_to_string`).
struct Expr_Case {
    const char* src;
    const char* tree;
    std::vector<Short_Diag> diags = {};
    const char* next = "newline";
    Expr_Setup setup = {};
};

/// Parses every row and compares tree, diagnostics and next token.
inline void run_cases(const std::vector<Expr_Case>& cases, bool positions = false) {
    for (const Expr_Case& c : cases) {
        SCOPED_TRACE(c.src);
        Expr_Outcome out = Expr_Test::parse(c.src, c.setup, positions);
        EXPECT_EQ(out.tree, c.tree);
        EXPECT_EQ(out.diags, c.diags);
        EXPECT_EQ(out.next, c.next);
    }
}

/// `s` written `n` times.
inline std::string repeat(std::string_view s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; i += 1) out += s;
    return out;
}

}  // namespace vesk_parser::test
