#pragma once
// The Vesk parser: source text of one file, or every `.vesk` file of a package
// directory, to a syntax tree with its comment groups. Syntax errors go to the
// state's error hook and are counted on each `vesk_ast::File`; nothing stops a
// parse but a faulty package clause, which leaves the file's declarations unparsed.
//
// Everything a parse makes (packages, files, texts, nodes, lists) comes from the
// calling thread's context allocator and is never freed one by one.

#include <fmt/format.h>

#include <string_view>

#include "core/vesk/parser/parse_state.h"
#include "core/vesk/tokenizer/scanner.h"

namespace vesk_ast {
struct Package;
}  // namespace vesk_ast

namespace vesk_parser {

/// A state ready to parse: all zero but `options` and the two default hooks.
Parse_State default_parser(Parse_Options options);

/// Writes "<file>(<line>:<column>): <message>\n" to standard error in one write,
/// so that lines of parses on different threads never interleave.
void default_error_handler(const vesk_tokenizer::Pos& pos, fmt::string_view format, fmt::format_args args);

/// Like `default_error_handler`, with "Warning: " before the message.
void default_warning_handler(const vesk_tokenizer::Pos& pos, fmt::string_view format, fmt::format_args args);

/// True for the package names no user package may take: "builtin" and "intrinsics".
bool is_package_name_reserved(std::string_view name);

/// Parses `file` (the caller fills `src`, `fullpath` and optionally `pkg`):
/// the package clause, then every top-level declaration into `decls`.
/// True when the text is empty or starts with NUL, or when the package clause
/// was read without a syntax error on the file (errors in declarations do not
/// change it); false when the clause is missing or faulty. The file's
/// `syntax_error_count` counts the syntax errors; lexical errors are counted
/// only in `p.scanner.scan_error_count`.
bool parse_file(Parse_State& p, vesk_ast::File* file);

/// A package (nil when none was made) and whether the step succeeded.
struct Package_Result {
    vesk_ast::Package* pkg = nullptr;
    bool ok = false;
};

/// Makes a package of the directory's `.vesk` files: each non-blank one is read
/// whole into a new file keyed by its absolute path. Fails (nil) when the path
/// cannot be resolved or the directory cannot be listed, and (with the package
/// so far) when a file cannot be resolved or is not a readable regular file.
/// A path to something other than a directory gives an empty package.
Package_Result collect_package(std::string_view path);

/// Parses every file of `pkg` in the byte order of the files' absolute paths
/// (name order for the directory's own files; a file reached through a
/// symbolic link sorts by its target's path) with `p` (or, when nil, with a
/// local `default_parser({Relaxed_Semicolons})`), checking that all files name
/// the same package. True when every `parse_file` returned true.
bool parse_package(vesk_ast::Package* pkg, Parse_State* p = nullptr);

/// `collect_package`, then `parse_package` when collecting succeeded.
Package_Result parse_package_from_path(std::string_view path, Parse_State* p = nullptr);

}  // namespace vesk_parser
