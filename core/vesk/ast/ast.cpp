#include "core/vesk/ast/ast.h"

#include <cstring>

namespace vesk_ast {

// Index of the first entry whose path is not less than `fullpath`.
static int64_t lower_bound(const Package_File_Map& files, std::string_view fullpath) {
    int64_t lo = 0;
    int64_t hi = files.entries.len;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (files.entries[mid].fullpath < fullpath) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

File* find_file(const Package_File_Map& files, std::string_view fullpath) {
    const int64_t i = lower_bound(files, fullpath);
    if (i < files.entries.len && files.entries[i].fullpath == fullpath) return files.entries[i].file;
    return nullptr;
}

runtime::Allocator_Error insert_file(Package_File_Map& files, std::string_view fullpath, File* file) {
    const int64_t i = lower_bound(files, fullpath);
    if (i < files.entries.len && files.entries[i].fullpath == fullpath) {
        files.entries[i] = {fullpath, file};
        return runtime::Allocator_Error::None;
    }
    runtime::Allocator_Error err = runtime::append(files.entries, Package_File{fullpath, file});
    if (err != runtime::Allocator_Error::None) return err;
    Package_File* data = files.entries.data;
    const int64_t moved = files.entries.len - 1 - i;
    if (moved > 0) std::memmove(static_cast<void*>(data + i + 1), data + i, static_cast<size_t>(moved) * sizeof(Package_File));
    data[i] = {fullpath, file};
    return runtime::Allocator_Error::None;
}

}  // namespace vesk_ast
