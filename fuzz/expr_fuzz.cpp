// libFuzzer target: the expression grammar on arbitrary bytes, one expression
// after another until the end of the input, under the settings the grammar
// is entered with (statement level, left-hand side, control header, ranges,
// type position). Checks that nothing crashes or hangs, that the fields a
// construct changes for its own duration are back afterwards, that every
// error is counted, and that every node of the tree is whole (walked without
// recursion, as hostile input makes deep trees).

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/grammar.h"
#include "core/vesk/parser/parser.h"
#include "core/vesk/parser/token_stream.h"

namespace {

using namespace vesk_ast;

void formatting_hook(const vesk_tokenizer::Pos& pos, fmt::string_view format, fmt::format_args args) {
    fmt::basic_memory_buffer<char, 256> line;
    fmt::format_to(std::back_inserter(line), "{}({}:{}): ", pos.file, pos.line, pos.column);
    fmt::vformat_to(std::back_inserter(line), format, args);
}

void require(bool condition) {
    if (!condition) __builtin_trap();
}

// Pushes the children of `e` (nil ones included; the walk skips them).
void push_children(const Expr* e, std::vector<const Expr*>& stack) {
    auto push = [&stack](const auto* child) {
        if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<decltype(child)>>, Expr>) {
            stack.push_back(child);
        } else {
            stack.push_back(child != nullptr ? &child->node : nullptr);
        }
    };
    switch (e->derived_expr.tag) {
        case Any_Expr_Tag::Unary_Expr: push(as<Unary_Expr>(e)->expr); break;
        case Any_Expr_Tag::Binary_Expr: push(as<Binary_Expr>(e)->left); push(as<Binary_Expr>(e)->right); break;
        case Any_Expr_Tag::Paren_Expr: push(as<Paren_Expr>(e)->expr); break;
        case Any_Expr_Tag::Selector_Expr: push(as<Selector_Expr>(e)->expr); push(as<Selector_Expr>(e)->field); break;
        case Any_Expr_Tag::Implicit_Selector_Expr: push(as<Implicit_Selector_Expr>(e)->field); break;
        case Any_Expr_Tag::Selector_Call_Expr:
            push(as<Selector_Call_Expr>(e)->expr);
            push(as<Selector_Call_Expr>(e)->call);
            break;
        case Any_Expr_Tag::Index_Expr: push(as<Index_Expr>(e)->expr); push(as<Index_Expr>(e)->index); break;
        case Any_Expr_Tag::Deref_Expr: push(as<Deref_Expr>(e)->expr); break;
        case Any_Expr_Tag::Slice_Expr:
            push(as<Slice_Expr>(e)->expr);
            push(as<Slice_Expr>(e)->low);
            push(as<Slice_Expr>(e)->high);
            break;
        case Any_Expr_Tag::Matrix_Index_Expr:
            push(as<Matrix_Index_Expr>(e)->expr);
            push(as<Matrix_Index_Expr>(e)->row_index);
            push(as<Matrix_Index_Expr>(e)->column_index);
            break;
        case Any_Expr_Tag::Call_Expr:
            push(as<Call_Expr>(e)->expr);
            for (const Expr* a : as<Call_Expr>(e)->args) push(a);
            break;
        case Any_Expr_Tag::Comp_Lit:
            push(as<Comp_Lit>(e)->type);
            for (const Expr* el : as<Comp_Lit>(e)->elems) push(el);
            break;
        case Any_Expr_Tag::Field_Value: push(as<Field_Value>(e)->field); push(as<Field_Value>(e)->value); break;
        case Any_Expr_Tag::Ternary_If_Expr:
            push(as<Ternary_If_Expr>(e)->x);
            push(as<Ternary_If_Expr>(e)->cond);
            push(as<Ternary_If_Expr>(e)->y);
            break;
        case Any_Expr_Tag::Ternary_When_Expr:
            push(as<Ternary_When_Expr>(e)->x);
            push(as<Ternary_When_Expr>(e)->cond);
            push(as<Ternary_When_Expr>(e)->y);
            break;
        case Any_Expr_Tag::Or_Else_Expr: push(as<Or_Else_Expr>(e)->x); push(as<Or_Else_Expr>(e)->y); break;
        case Any_Expr_Tag::Or_Return_Expr: push(as<Or_Return_Expr>(e)->expr); break;
        case Any_Expr_Tag::Or_Branch_Expr: push(as<Or_Branch_Expr>(e)->expr); push(as<Or_Branch_Expr>(e)->label); break;
        case Any_Expr_Tag::Type_Assertion: push(as<Type_Assertion>(e)->expr); push(as<Type_Assertion>(e)->type); break;
        case Any_Expr_Tag::Type_Cast: push(as<Type_Cast>(e)->type); push(as<Type_Cast>(e)->expr); break;
        case Any_Expr_Tag::Auto_Cast: push(as<Auto_Cast>(e)->expr); break;
        case Any_Expr_Tag::Distinct_Type: push(as<Distinct_Type>(e)->type); break;
        case Any_Expr_Tag::Poly_Type: push(as<Poly_Type>(e)->type); push(as<Poly_Type>(e)->specialization); break;
        case Any_Expr_Tag::Pointer_Type: push(as<Pointer_Type>(e)->elem); break;
        case Any_Expr_Tag::Multi_Pointer_Type: push(as<Multi_Pointer_Type>(e)->elem); break;
        case Any_Expr_Tag::Array_Type: push(as<Array_Type>(e)->len); push(as<Array_Type>(e)->elem); break;
        case Any_Expr_Tag::Dynamic_Array_Type: push(as<Dynamic_Array_Type>(e)->elem); break;
        case Any_Expr_Tag::Map_Type: push(as<Map_Type>(e)->key); push(as<Map_Type>(e)->value); break;
        case Any_Expr_Tag::Matrix_Type:
            push(as<Matrix_Type>(e)->row_count);
            push(as<Matrix_Type>(e)->column_count);
            push(as<Matrix_Type>(e)->elem);
            break;
        default:
            break;
    }
}

// Every node refers to itself through its heads, with an expression tag.
void check_tree(const Expr* root, std::vector<const Expr*>& stack) {
    stack.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        const Expr* e = stack.back();
        stack.pop_back();
        if (e == nullptr) continue;
        require(e->derived_expr.ptr == e && e->expr_base.derived.ptr == e);
        require(e->derived_expr.tag != Any_Expr_Tag::None);
        push_children(e, stack);
    }
}

struct Setting {
    bool lhs;
    int64_t depth;
    bool ranges;
    bool types;
};

void parse_all(std::string_view src, const Setting& s, std::vector<const Expr*>& stack) {
    auto* file = new_from_positions<File>({}, {});
    file->src = src;
    file->fullpath = "fuzz.vesk";
    vesk_parser::Parse_State p = vesk_parser::default_parser({vesk_parser::Parse_Option::Relaxed_Semicolons});
    p.error_hook = formatting_hook;
    p.warning_hook = formatting_hook;
    p.current_file = file;
    p.scanner.scan_options = vesk_tokenizer::Scan_Options{vesk_tokenizer::Scan_Option::Auto_Semicolons};
    vesk_tokenizer::init(p.scanner, file->src, file->fullpath, p.error_hook);
    vesk_parser::advance_token(p);
    p.expression_depth = s.depth;
    p.ranges_allowed = s.ranges;
    p.types_allowed = s.types;

    while (p.current_token.kind != vesk_tokenizer::Token_Kind::EOF_) {
        const int64_t offset = p.current_token.pos.offset;
        const Expr* e = vesk_parser::parse_expr(p, s.lhs);
        require(e != nullptr);
        check_tree(e, stack);
        require(p.expression_depth == s.depth && p.ranges_allowed == s.ranges && p.types_allowed == s.types);
        require(!p.in_operator_allowed && p.recursion_depth == 0 && !p.nesting_error_reported);
        // The token that ended the expression is stepped over, so the whole input is seen.
        if (p.current_token.kind != vesk_tokenizer::Token_Kind::EOF_) vesk_parser::advance_token(p);
        require(p.current_token.kind == vesk_tokenizer::Token_Kind::EOF_ || p.current_token.pos.offset > offset);
    }
    require(file->syntax_error_count == p.parse_error_count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runtime::Arena arena;
    runtime::arena_init(arena, runtime::heap_allocator(), 64 * 1024);
    {
        runtime::Context ctx = runtime::context();
        ctx.allocator = runtime::arena_allocator(arena);
        runtime::Context_Guard guard(ctx);

        std::vector<const Expr*> stack;
        const std::string_view src(reinterpret_cast<const char*>(data), size);
        for (const Setting& s : {Setting{false, 0, false, false}, Setting{true, 0, false, false},
                                 Setting{false, -1, false, false}, Setting{false, 0, true, false},
                                 Setting{true, -1, false, true}}) {
            parse_all(src, s, stack);
        }
    }
    runtime::arena_destroy(arena);
    return 0;
}
