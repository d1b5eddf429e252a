// libFuzzer target: parse_file on arbitrary bytes, with and without relaxed
// semicolons, and a second file through the same state. Checks that nothing
// crashes or hangs and that every field a construct changes for its own
// duration is back at its file-level value when the parse ends.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/parser.h"

namespace {

// Formats every message as the default hook would, without printing it, so
// that each format string meets its arguments.
void formatting_hook(const vesk_tokenizer::Pos& pos, fmt::string_view format, fmt::format_args args) {
    fmt::basic_memory_buffer<char, 256> line;
    fmt::format_to(std::back_inserter(line), "{}({}:{}): ", pos.file, pos.line, pos.column);
    fmt::vformat_to(std::back_inserter(line), format, args);
}

void require(bool condition) {
    if (!condition) __builtin_trap();
}

void check_restored(const vesk_parser::Parse_State& p) {
    require(p.expression_depth == 0);
    require(!p.ranges_allowed && !p.in_operator_allowed && !p.inside_foreign_block && !p.types_allowed &&
            !p.inside_type);
    require(p.enclosing_procedure == nullptr);
    require(!p.lookahead_active);
    require(p.recursion_depth == 0 && !p.nesting_error_reported);
    require(p.resync_count >= 0 && p.resync_count <= 10);
}

void parse_once(vesk_parser::Parse_State& p, std::string_view src, std::string_view path) {
    auto* file = vesk_ast::new_from_positions<vesk_ast::File>({}, {});
    file->src = src;
    file->fullpath = path;
    const int64_t errors_before = p.parse_error_count;
    const bool ok = vesk_parser::parse_file(p, file);
    check_restored(p);
    require(file->syntax_error_count == p.parse_error_count - errors_before);
    // A clean clause means the whole file was parsed.
    if (ok && file->pkg_decl != nullptr) require(p.current_token.kind == vesk_tokenizer::Token_Kind::EOF_);
    if (!ok) require(file->decls.len == 0);
    for (const vesk_ast::Comment_Group* g : file->comments) require(g != nullptr && g->list.len > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runtime::Arena arena;
    runtime::arena_init(arena, runtime::heap_allocator(), 64 * 1024);
    {
        runtime::Context ctx = runtime::context();
        ctx.allocator = runtime::arena_allocator(arena);
        runtime::Context_Guard guard(ctx);

        const std::string_view src(reinterpret_cast<const char*>(data), size);
        for (const vesk_parser::Parse_Options options :
             {vesk_parser::Parse_Options{}, vesk_parser::Parse_Options{vesk_parser::Parse_Option::Relaxed_Semicolons}}) {
            vesk_parser::Parse_State p = vesk_parser::default_parser(options);
            p.error_hook = formatting_hook;
            p.warning_hook = formatting_hook;
            parse_once(p, src, "fuzz.vesk");
            parse_once(p, src.substr(size / 2), "second.vesk");
        }
    }
    runtime::arena_destroy(arena);
    return 0;
}
