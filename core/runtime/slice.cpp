#include "core/runtime/slice.h"

namespace runtime {

With_Error<std::string_view> clone_string(std::string_view s, Allocator a, Source_Code_Location loc) {
    const int64_t n = static_cast<int64_t>(s.size());
    Allocator_Result r = mem_alloc_non_zeroed(a, n + 1, 1, loc);
    if (r.error != Allocator_Error::None) return {{}, r.error};
    char* p = static_cast<char*>(r.memory);
    if (n > 0) std::memcpy(p, s.data(), s.size());
    p[n] = '\0';
    return {std::string_view(p, s.size()), Allocator_Error::None};
}

Allocator_Error delete_string(std::string_view s, Allocator a, Source_Code_Location loc) {
    return mem_free_with_size(a, const_cast<char*>(s.data()), static_cast<int64_t>(s.size()) + 1, loc);
}

}  // namespace runtime
