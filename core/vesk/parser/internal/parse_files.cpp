// Package loading: a directory's `.vesk` files become the files of one
// package, each parsed in turn, all required to name the same package.

#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/parser_memory.h"
#include "core/vesk/parser/internal/source_dir.h"
#include "core/vesk/parser/parser.h"

namespace vesk_parser {

using vesk_tokenizer::Pos;

Package_Result collect_package(std::string_view path) {
    const runtime::Allocator a = runtime::context().allocator;
    Scratch_Scope scratch;  // the listing

    const Path_Result dir = absolute_path(path, a);
    if (!dir.ok) return {};

    const Source_Listing listing = list_source_files(dir.path, runtime::temp_allocator());
    if (listing.status == Listing_Status::Failed) {
        runtime::delete_string(dir.path, a);
        return {};
    }

    auto* pkg = vesk_ast::new_from_positions<vesk_ast::Package>(Pos{}, Pos{});
    pkg->fullpath = dir.path;

    for (std::string_view match : listing.paths) {
        // A file reached through a symbolic link is recorded under its target's path.
        const Path_Result file_path = absolute_path(match, a);
        if (!file_path.ok) return {pkg, false};

        const Read_Result text = read_source_file(file_path.path, a);
        if (!text.ok) {
            runtime::delete_string(file_path.path, a);
            return {pkg, false};
        }
        if (is_blank_text(text.text)) {
            runtime::delete_string(file_path.path, a);
            runtime::mem_free(a, const_cast<char*>(text.text.data()));
            continue;
        }

        auto* file = vesk_ast::new_from_positions<vesk_ast::File>(Pos{}, Pos{});
        file->pkg = pkg;
        file->src = text.text;
        file->fullpath = file_path.path;
        if (vesk_ast::insert_file(pkg->files, file->fullpath, file) != runtime::Allocator_Error::None) return {pkg, false};
    }
    return {pkg, true};
}

namespace {

// Where to report a file without a package clause: the token after the one
// that stood in its place, or, when nothing was scanned (text beginning with
// NUL, or only a byte order mark), the start of the file.
Pos missing_clause_pos(const Parse_State& p, const vesk_ast::File* file) {
    if (p.current_token.pos.line > 0) return p.current_token.pos;
    return Pos{file->fullpath, 0, 1, 1};
}

}  // namespace

bool parse_package(vesk_ast::Package* pkg, Parse_State* state) {
    runtime::ensure(pkg != nullptr, "parse_package: no package given");
    Parse_State local{};
    if (state == nullptr) {
        local = default_parser(Parse_Options{Parse_Option::Relaxed_Semicolons});
        state = &local;
    }
    Parse_State& p = *state;

    bool ok = true;
    // The map keeps its files sorted by absolute path: name order within the
    // directory, independent of where the allocator put the records.
    for (const vesk_ast::Package_File& entry : pkg->files) {
        vesk_ast::File* file = entry.file;
        if (!parse_file(p, file)) ok = false;

        const vesk_ast::Package_Decl* decl = file->pkg_decl;
        if (decl == nullptr) {
            error(p, missing_clause_pos(p, file), "Expected a package declaration at the start of the file");
        } else if (pkg->name.empty()) {
            pkg->name = decl->name;
        } else if (decl->name != pkg->name) {
            error(p, vesk_ast::base_node(decl)->pos, "different package name, expected '{}', got '{}'", pkg->name,
                  decl->name);
        }
    }
    return ok;
}

Package_Result parse_package_from_path(std::string_view path, Parse_State* p) {
    const Package_Result collected = collect_package(path);
    if (!collected.ok) return collected;
    return {collected.pkg, parse_package(collected.pkg, p)};
}

}  // namespace vesk_parser
