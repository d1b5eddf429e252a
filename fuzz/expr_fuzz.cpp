// libFuzzer target: the expression grammar on arbitrary bytes, one expression
// after another until the end of the input, under the settings the grammar
// is entered with (statement level, left-hand side, control header, ranges,
// type position). Checks that nothing crashes or hangs, that the fields a
// construct changes for its own duration are back afterwards, that every
// error is counted, and that every node of the tree is whole (walked without
// recursion, as hostile input makes deep trees, through the children that the
// tree names for each node type).

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/children.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/token_stream.h"
#include "core/vesk/parser/parser.h"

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

// Whether the heads of `n` refer to the node itself, with the tags of its
// type (a head is the first field of its node, so they share one address).
bool refers_to_itself(const Node* n) {
    if (n->derived.ptr != n || n->derived.tag == Any_Node_Tag::None) return false;
    const auto tag = static_cast<uint64_t>(n->derived.tag);
    if (tag > EXPR_TAG_OFFSET && tag <= EXPR_TAG_OFFSET + EXPR_TYPE_COUNT) {
        const auto* e = reinterpret_cast<const Expr*>(n);
        return e->derived_expr.ptr == n && static_cast<uint64_t>(e->derived_expr.tag) == tag - EXPR_TAG_OFFSET;
    }
    if (tag > STMT_TAG_OFFSET && tag <= STMT_TAG_OFFSET + STMT_TYPE_COUNT) {
        const auto* s = reinterpret_cast<const Stmt*>(n);
        return s->derived_stmt.ptr == n && static_cast<uint64_t>(s->derived_stmt.tag) == tag - STMT_TAG_OFFSET;
    }
    return true;
}

// Every node of the tree refers to itself through its heads. Each node is
// checked once: a method call's receiver stands in the tree twice, so a
// chain of method calls would otherwise be walked an exponential number of
// times.
void check_tree(const Expr* root, std::vector<const Node*>& stack, std::unordered_set<const Node*>& seen) {
    stack.clear();
    seen.clear();
    stack.push_back(base_node(root));
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (!seen.insert(n).second) continue;
        require(refers_to_itself(n));
        for_each_child(n, [&stack](const Node* child) { stack.push_back(child); });
    }
}

struct Setting {
    bool lhs;
    int64_t depth;
    bool ranges;
    bool types;
    bool inside_type;
};

struct Walk {
    std::vector<const Node*> stack;
    std::unordered_set<const Node*> seen;
};

void parse_all(std::string_view src, const Setting& s, Walk& walk) {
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
    p.inside_type = s.inside_type;

    while (p.current_token.kind != vesk_tokenizer::Token_Kind::EOF_) {
        const int64_t offset = p.current_token.pos.offset;
        const Expr* e = vesk_parser::parse_expr(p, s.lhs);
        require(e != nullptr);
        check_tree(e, walk.stack, walk.seen);
        require(p.expression_depth == s.depth && p.ranges_allowed == s.ranges && p.types_allowed == s.types &&
                p.inside_type == s.inside_type);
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

        Walk walk;
        const std::string_view src(reinterpret_cast<const char*>(data), size);
        for (const Setting& s : {Setting{false, 0, false, false, false}, Setting{true, 0, false, false, false},
                                 Setting{false, -1, false, false, false}, Setting{false, 0, true, false, false},
                                 Setting{true, -1, false, true, true}}) {
            parse_all(src, s, walk);
        }
    }
    runtime::arena_destroy(arena);
    return 0;
}
