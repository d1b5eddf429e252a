#pragma once
// The syntax tree: the nodes that frame a parse (package, file, comment group)
// and, through the headers it includes, every other node type, head and
// tagged union. Include this one header to use the tree; new_node.h adds the
// constructors, unwrap.h the wrapper-expression helpers and children.h the
// children of each node type.
//
// Nodes are plain records allocated zeroed from the context allocator of the
// thread that parses; nothing in the tree is freed one by one, so every member
// is trivially destructible and every list (slice, dynamic array) takes its
// storage from that allocator.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "core/runtime/allocator.h"
#include "core/runtime/slice.h"
#include "core/vesk/ast/expr.h"
#include "core/vesk/ast/node.h"
#include "core/vesk/ast/stmt.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_ast {

/// Comments that belong together, in source order.
struct Comment_Group {
    Node node;
    runtime::Slice<Token> list;  ///< `Comment` tokens, each with its markers
};

/// What a package is to the toolchain (stored in 64 bits).
enum class Package_Kind : uint64_t {
    Normal = 0,
    Runtime = 1,
    Init = 2,
};

/// One entry of a package's file map.
struct Package_File {
    std::string_view fullpath;  ///< the key: a view of the file's own `fullpath`
    File* file;
};

/// A package's files keyed by absolute path. The entries are kept sorted by
/// path (byte order), so iterating visits the files in name order and a lookup
/// is a binary search; the storage comes from the context allocator on first
/// insertion, like any dynamic array in the tree. The keys are views, so the
/// paths must live as long as the map (they are the files' own `fullpath`).
struct Package_File_Map {
    runtime::Dynamic_Array<Package_File> entries;

    Package_File* begin() const { return entries.begin(); }
    Package_File* end() const { return entries.end(); }
    int64_t len() const { return entries.len; }
};

/// The file stored under `fullpath`, or nullptr.
File* find_file(const Package_File_Map& files, std::string_view fullpath);

/// Stores `file` under `fullpath`, replacing the file of an equal key. Fails
/// only when the map cannot grow.
runtime::Allocator_Error insert_file(Package_File_Map& files, std::string_view fullpath, File* file);

/// One package: a directory of source files.
struct Package {
    Node node;
    Package_Kind kind;  ///< only a `Runtime` package may be named "runtime"
    int64_t id;         ///< for the embedding tool
    std::string_view name;      ///< from the first file's package clause
    std::string_view fullpath;  ///< absolute path of the directory
    Package_File_Map files;     ///< the files by absolute path
    void* user_data;            ///< for the embedding tool
};

/// One source file and its parse results.
struct File {
    Node node;
    int64_t id;                  ///< for the embedding tool
    Package* pkg;                ///< the owning package, nil for a file built by its caller
    std::string_view fullpath;   ///< the scanner's source path: the file name of every position
    std::string_view src;        ///< the whole text; every token text and name of the tree views it
    Comment_Group* docs;         ///< documentation before the package clause
    Package_Decl* pkg_decl;
    Token pkg_token;             ///< the "package" keyword
    std::string_view pkg_name;
    runtime::Dynamic_Array<Stmt*> decls;            ///< top-level statements and declarations in order
    runtime::Dynamic_Array<Import_Decl*> imports;   ///< import declarations in order
    int64_t directive_count;
    runtime::Dynamic_Array<Comment_Group*> comments;  ///< every comment group in order
    int64_t syntax_warning_count;
    int64_t syntax_error_count;  ///< syntax errors the parser reported for this file
};

// Every node type is a plain record that zero-filled memory represents, head
// first, 8-byte aligned, with the head its list says.
#define VESK_AST_NODE(tag_number, Name, Head, end_node_form)                                        \
    static_assert(std::is_standard_layout_v<Name> && std::is_trivially_destructible_v<Name> &&      \
                      std::is_trivially_copyable_v<Name>,                                            \
                  #Name " must be a plain record");                                                 \
    static_assert(std::is_same_v<decltype(Name::node), Head> && offsetof(Name, node) == 0,          \
                  #Name " must begin with its " #Head " head");                                     \
    static_assert(alignof(Name) == 8, #Name " must be 8-byte aligned");
#include "core/vesk/ast/node_kinds.def"

}  // namespace vesk_ast
