#pragma once
// The file-system side of package loading: resolving paths, listing a
// directory's `.vesk` entries and reading a source file whole.

#include <string_view>

#include "core/runtime/allocator.h"
#include "core/runtime/slice.h"

namespace vesk_parser {

/// A path, or failure.
struct Path_Result {
    std::string_view path;
    bool ok = false;
};

/// The canonical absolute path of an existing file or directory (symbolic
/// links resolved; the empty path stands for "."), as a new string from `a`.
/// Fails when the path cannot be resolved or holds a NUL byte.
Path_Result absolute_path(std::string_view path, runtime::Allocator a);

/// How listing a directory went.
enum class Listing_Status {
    Ok,
    Not_A_Directory,  ///< the path names something else: no entries, not a failure
    Failed,           ///< the directory could not be opened or read
};

/// The entries of a directory whose names end in ".vesk" (dot-files and
/// subdirectories included, "." and ".." never), as "<dir>/<name>" in
/// ascending byte order of the names; strings and list from `a`.
struct Source_Listing {
    runtime::Slice<std::string_view> paths;
    Listing_Status status = Listing_Status::Failed;
};

/// Lists `dir` itself: no character of its path has a meaning of its own.
Source_Listing list_source_files(std::string_view dir, runtime::Allocator a);

/// A file's whole content, or failure.
struct Read_Result {
    std::string_view text;
    bool ok = false;
};

/// Reads a regular file whole into memory from `a`. Opens without blocking,
/// so a FIFO or device under a source name fails instead of hanging; anything
/// but a regular file fails. A file of size zero gives an empty text.
Read_Result read_source_file(std::string_view path, runtime::Allocator a);

/// Whether the text holds nothing but white space (Unicode white space
/// included); false for text that is not valid UTF-8.
bool is_blank_text(std::string_view text);

}  // namespace vesk_parser
