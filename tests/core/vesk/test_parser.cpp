#include "tests/core/vesk/test_parser.h"

#include <optional>
#include <string_view>

#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/parser/parser.h"

#ifndef VESK_DEMO_DIR
#error "VESK_DEMO_DIR must name the demo package directory (absolute, ending in examples/demo)"
#endif

namespace test_core_vesk_parser {
namespace {

/// The demo package directory, fixed when the program is built.
constexpr std::string_view DEMO_DIRECTORY = VESK_DEMO_DIR;

static_assert(!DEMO_DIRECTORY.empty() && DEMO_DIRECTORY.front() == '/', "the demo directory must be absolute");
static_assert(DEMO_DIRECTORY.ends_with("examples/demo"), "the demo directory must end in examples/demo");

/// An empty bit field, one-line and multi-line bodies, trailing commas, a
/// comment before a declaration, inside a body and after a field.
constexpr char bitfield_source[] =
    "\npackage main\n\nFoo :: bit_field uint {}\n\nFoo :: bit_field uint {hello: bool | 1}\n\n"
    "Foo :: bit_field uint {\n\thello: bool | 1,\n\thello: bool | 5,\n}\n\n"
    "// Hellope 1.\nFoo :: bit_field uint {\n\t// Hellope 2.\n\thello: bool | 1,\n\thello: bool | 5, // Hellope 3.\n}\n\t\t";
static_assert(sizeof bitfield_source - 1 == 252, "the bit-field source is 252 bytes");

/// Whether the context's temporary allocator is this thread's own arena (it
/// always is on a worker), so that a scope on that arena releases what the test takes.
bool temp_allocator_is_own_arena() {
    return runtime::context().temp_allocator.procedure == runtime::temp_allocator().procedure;
}

}  // namespace

void test_parse_demo(testing::Test_Context* t) {
    std::optional<runtime::Temp_Scope> temp_scope;
    if (temp_allocator_is_own_arena()) temp_scope.emplace();

    auto [pkg, ok] = vesk_parser::parse_package_from_path(DEMO_DIRECTORY);
    testing::expect(t, ok, "parser.parse_package_from_path failed");

    if (pkg == nullptr) return;
    for (const vesk_ast::Package_File& entry : pkg->files) {
        testing::expectf(t, entry.file->syntax_error_count == 0, "{} should contain zero errors", entry.fullpath);
    }
}

void test_parse_bitfield(testing::Test_Context* t) {
    std::optional<runtime::Temp_Scope> temp_scope;
    if (temp_allocator_is_own_arena()) temp_scope.emplace();

    // Lives in this frame: never allocated, never freed.
    vesk_ast::File file{};
    file.fullpath = "test.vesk";
    file.src = std::string_view(bitfield_source, sizeof bitfield_source - 1);

    vesk_parser::Parse_State p = vesk_parser::default_parser({vesk_parser::Parse_Option::Relaxed_Semicolons});
    const bool ok = vesk_parser::parse_file(p, &file);
    testing::expect(t, ok, "bad parse");
}

}  // namespace test_core_vesk_parser
