#pragma once
// Test helpers for the statement grammar, on top of the expression helpers: a
// compact printed form of statements and declarations, and a runner that
// parses statements from a text (at file scope or inside a procedure) and
// collects the trees, the diagnostics and the token left current.
//
// Printed form, Lisp style like the expressions (whose printer it uses):
//   (expr E)  (= [a b] [c d])  (return E...)  (defer S)  (break L)  (using E...)
//   {S...} for a braced block, (do S) for a "do" body, `label:` before a labelled one
//   (var [names] T [values]) / (const ...)   BadStmt  BadDecl  empty
//   (import name "path")  (#name S) for a tag statement
// A statement's state flags follow its head as `!bc` / `!nbc`; with
// positions, heads are followed by `@line:col-line:col`. As for expressions,
// the children come from the tree's own list where the form prints them all
// in field order.

#include <string>
#include <string_view>
#include <vector>

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/children.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/expr_test_support.h"
#include "core/vesk/parser/internal/stmt.h"

namespace vesk_parser::test {

/// The node behind `s` as a `T`, for code that has switched on the tag already.
template <class T>
const T* stmt_node(const vesk_ast::Stmt* s) {
    return static_cast<const T*>(s->derived_stmt.ptr);
}

struct Stmt_Printer {
    Expr_Printer exprs;

    std::string& out() { return exprs.out; }

    void pos_suffix(const vesk_ast::Node& n) {
        if (n.state_flags.has(vesk_ast::Node_State_Flag::Bounds_Check)) out() += "!bc";
        if (n.state_flags.has(vesk_ast::Node_State_Flag::No_Bounds_Check)) out() += "!nbc";
        if (exprs.with_positions) {
            out() += fmt::format("@{}:{}-{}:{}", n.pos.line, n.pos.column, n.end.line, n.end.column);
        }
    }

    void head(std::string_view text, const vesk_ast::Stmt* s) {
        out() += text;
        pos_suffix(s->stmt_base);
    }
    void open(std::string_view text, const vesk_ast::Stmt* s) {
        out() += '(';
        head(text, s);
    }
    void expr(const vesk_ast::Expr* e) {
        out() += ' ';
        exprs.print(e);
    }
    void stmt(const vesk_ast::Stmt* s) {
        out() += ' ';
        print(s);
    }
    void list(runtime::Slice<vesk_ast::Expr*> es) {
        out() += " [";
        bool first = true;
        for (const vesk_ast::Expr* e : es) {
            if (!first) out() += ' ';
            first = false;
            exprs.print(e);
        }
        out() += ']';
    }
    void label(const vesk_ast::Expr* l) {
        if (l == nullptr) return;
        exprs.print(l);
        out() += ':';
    }

    // A child field after a space: an expression list in brackets, a
    // statement list statement by statement.
    void child(const vesk_ast::Expr* e) { expr(e); }
    void child(const vesk_ast::Stmt* s) { stmt(s); }
    void child(runtime::Slice<vesk_ast::Expr*> es) { list(es); }
    void child(runtime::Slice<vesk_ast::Stmt*> ss) {
        for (const vesk_ast::Stmt* s : ss) stmt(s);
    }

    // Every child of `n` in field order.
    template <class T>
    void children(const T* n) {
        vesk_ast::for_each_child_field(*n, [this](const auto& field) { child(field); });
    }

    // A labelled statement: "label:(text children...)", its label before the
    // parenthesis rather than among the children.
    template <class T>
    void labelled(std::string_view text, const vesk_ast::Stmt* s, const T* n) {
        label(n->label);
        open(text, s);
        vesk_ast::for_each_child_field(*n, [this, n](const auto& field) {
            if (static_cast<const void*>(&field) != static_cast<const void*>(&n->label)) child(field);
        });
    }

    void print(const vesk_ast::Stmt* s) {
        using namespace vesk_ast;
        if (s == nullptr) {
            out() += "nil";
            return;
        }
        switch (s->derived_stmt.tag) {
            case Any_Stmt_Tag::Bad_Stmt:
                head("BadStmt", s);
                return;
            case Any_Stmt_Tag::Bad_Decl:
                head("BadDecl", s);
                return;
            case Any_Stmt_Tag::Empty_Stmt:
                head("empty", s);
                return;
            case Any_Stmt_Tag::Expr_Stmt:
                open("expr", s);
                children(stmt_node<Expr_Stmt>(s));
                break;
            case Any_Stmt_Tag::Tag_Stmt: {
                const auto* t = stmt_node<Tag_Stmt>(s);
                open(fmt::format("#{}", t->name), s);
                children(t);
                break;
            }
            case Any_Stmt_Tag::Assign_Stmt: {
                const auto* a = stmt_node<Assign_Stmt>(s);
                open(a->op.text, s);
                children(a);
                break;
            }
            case Any_Stmt_Tag::Block_Stmt: {
                const auto* b = stmt_node<Block_Stmt>(s);
                label(b->label);
                if (b->uses_do) {
                    open("do", s);
                    for (const Stmt* inner : b->stmts) stmt(inner);
                    break;
                }
                out() += '{';
                pos_suffix(s->stmt_base);
                bool first = !exprs.with_positions;
                for (const Stmt* inner : b->stmts) {
                    if (!first) out() += ' ';
                    first = false;
                    print(inner);
                }
                out() += '}';
                return;
            }
            case Any_Stmt_Tag::If_Stmt: {
                const auto* i = stmt_node<If_Stmt>(s);
                label(i->label);
                open("if", s);
                stmt(i->init);
                expr(i->cond);
                stmt(i->body);
                if (i->else_stmt != nullptr) stmt(i->else_stmt);
                break;
            }
            case Any_Stmt_Tag::When_Stmt: {
                const auto* w = stmt_node<When_Stmt>(s);
                open("when", s);
                expr(w->cond);
                stmt(w->body);
                if (w->else_stmt != nullptr) stmt(w->else_stmt);
                break;
            }
            case Any_Stmt_Tag::Return_Stmt:
                open("return", s);
                for (const Expr* r : stmt_node<Return_Stmt>(s)->results) expr(r);
                break;
            case Any_Stmt_Tag::Defer_Stmt:
                open("defer", s);
                children(stmt_node<Defer_Stmt>(s));
                break;
            case Any_Stmt_Tag::For_Stmt:
                labelled("for", s, stmt_node<For_Stmt>(s));
                break;
            case Any_Stmt_Tag::Range_Stmt: {
                const auto* r = stmt_node<Range_Stmt>(s);
                labelled(r->reverse ? "for-in-reverse" : "for-in", s, r);
                break;
            }
            case Any_Stmt_Tag::Inline_Range_Stmt:
                labelled("inline-for", s, stmt_node<Inline_Range_Stmt>(s));
                break;
            case Any_Stmt_Tag::Case_Clause:
                open("case", s);
                children(stmt_node<Case_Clause>(s));
                break;
            case Any_Stmt_Tag::Switch_Stmt: {
                const auto* w = stmt_node<Switch_Stmt>(s);
                labelled(w->partial ? "switch-partial" : "switch", s, w);
                break;
            }
            case Any_Stmt_Tag::Type_Switch_Stmt: {
                const auto* w = stmt_node<Type_Switch_Stmt>(s);
                label(w->label);
                open(w->partial ? "type-switch-partial" : "type-switch", s);
                stmt(w->tag);
                stmt(w->body);
                break;
            }
            case Any_Stmt_Tag::Branch_Stmt: {
                const auto* b = stmt_node<Branch_Stmt>(s);
                open(b->tok.text, s);
                if (b->label != nullptr) exprs.child(b->label);
                break;
            }
            case Any_Stmt_Tag::Using_Stmt:
                open("using", s);
                for (const Expr* e : stmt_node<Using_Stmt>(s)->list) expr(e);
                break;
            case Any_Stmt_Tag::Value_Decl: {
                const auto* d = stmt_node<Value_Decl>(s);
                std::string text = d->is_mutable ? "var" : "const";
                if (d->is_using) text = "using " + text;
                if (d->attributes.len > 0) text += fmt::format("@{}", d->attributes.len);
                open(text, s);
                list(d->names);
                expr(d->type);
                list(d->values);
                break;
            }
            case Any_Stmt_Tag::Import_Decl: {
                const auto* d = stmt_node<Import_Decl>(s);
                open(d->is_using ? "using import" : "import", s);
                if (d->name.kind == vesk_tokenizer::Token_Kind::Ident) {
                    out() += ' ';
                    out() += d->name.text;
                }
                out() += ' ';
                out() += d->fullpath;
                break;
            }
            case Any_Stmt_Tag::Foreign_Block_Decl: {
                const auto* d = stmt_node<Foreign_Block_Decl>(s);
                open("foreign", s);
                expr(d->foreign_library);
                stmt(d->body);
                break;
            }
            case Any_Stmt_Tag::Foreign_Import_Decl: {
                const auto* d = stmt_node<Foreign_Import_Decl>(s);
                open("foreign import", s);
                if (d->name != nullptr) exprs.child(d->name);
                for (std::string_view path : d->fullpaths) {
                    out() += ' ';
                    out() += path;
                }
                break;
            }
            default:
                out() += fmt::format("?{}", static_cast<uint64_t>(s->derived_stmt.tag));
                return;
        }
        out() += ')';
    }
};

inline std::string print_stmt(const vesk_ast::Stmt* s, bool with_positions = false) {
    Stmt_Printer printer{{with_positions, {}}};
    printer.print(s);
    return printer.out();
}

/// Where and how statements are parsed.
struct Stmt_Setup {
    bool in_procedure = true;       ///< `enclosing_procedure` set (a body), else file scope
    int64_t expression_depth = 0;
    bool relaxed = true;            ///< `Relaxed_Semicolons`
    bool keep_empty = false;        ///< list empty statements too
};

/// What one parse produced.
struct Stmt_Outcome {
    std::vector<vesk_ast::Stmt*> stmts;
    std::string tree;               ///< the printed statements, separated by " | "
    std::vector<Short_Diag> diags;
    std::string next;               ///< `token_to_string` of the token left current
    vesk_ast::File* file = nullptr;
    Parse_State state{};
};

/// Parses statements from texts and checks what the parse leaves behind.
class Stmt_Test : public Parser_Test {
public:
    /// A state over `src` as `parse_file` would set it up, positioned at the first token.
    static Parse_State start_on(std::string_view src, const Stmt_Setup& setup, vesk_ast::File*& file) {
        recorded().clear();
        Parse_State p = setup.relaxed ? recording_parser() : recording_parser(Parse_Options{});
        file = make_file(src);
        start(p, file);
        if (setup.in_procedure) p.enclosing_procedure = vesk_ast::new_from_positions<vesk_ast::Proc_Type>({}, {});
        p.expression_depth = setup.expression_depth;
        return p;
    }

    /// Calls `parse_stmt` until the end of file, or once per statement when
    /// `until_eof` is false (then only the first statement is parsed).
    static Stmt_Outcome parse(std::string_view src, Stmt_Setup setup = {}, bool positions = false,
                              bool until_eof = true) {
        vesk_ast::File* file = nullptr;
        Parse_State p = start_on(src, setup, file);
        const vesk_ast::Proc_Type* proc = p.enclosing_procedure;

        Stmt_Outcome out;
        do {
            vesk_ast::Stmt* s = parse_stmt(p);
            EXPECT_NE(s, nullptr);
            if (s == nullptr) break;
            if (!setup.keep_empty && vesk_ast::as<vesk_ast::Empty_Stmt>(s) != nullptr) continue;
            out.stmts.push_back(s);
            if (!out.tree.empty()) out.tree += " | ";
            out.tree += print_stmt(s, positions);
        } while (until_eof && p.current_token.kind != vesk_tokenizer::Token_Kind::EOF_);
        out.diags = short_diags();
        out.next = std::string(vesk_tokenizer::token_to_string(p.current_token));

        // Whatever happened inside, the context fields are back and every error was counted.
        EXPECT_EQ(p.expression_depth, setup.expression_depth);
        EXPECT_FALSE(p.ranges_allowed);
        EXPECT_FALSE(p.in_operator_allowed);
        EXPECT_FALSE(p.types_allowed);
        EXPECT_FALSE(p.inside_type);
        EXPECT_EQ(p.enclosing_procedure, proc);
        EXPECT_EQ(p.recursion_depth, 0);
        EXPECT_EQ(file->syntax_error_count, static_cast<int64_t>(out.diags.size()));
        out.file = file;
        out.state = p;
        return out;
    }
};

struct Stmt_Case {
    const char* src;
    const char* tree;
    std::vector<Short_Diag> diags = {};
    Stmt_Setup setup = {};
};

/// Parses each case's text to its end and compares trees and diagnostics.
inline void run_stmt_cases(const std::vector<Stmt_Case>& cases, bool positions = false) {
    for (const Stmt_Case& c : cases) {
        SCOPED_TRACE(c.src);
        Stmt_Outcome out = Stmt_Test::parse(c.src, c.setup, positions);
        EXPECT_EQ(out.tree, c.tree);
        EXPECT_EQ(out.diags, c.diags);
        EXPECT_EQ(out.next, "EOF");
    }
}

}  // namespace vesk_parser::test
