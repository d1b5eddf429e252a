#include "core/runtime/allocator.h"

#include <cstdlib>
#include <cstring>

namespace runtime {

const char* to_string(Allocator_Error e) {
    switch (e) {
        case Allocator_Error::None: return "None";
        case Allocator_Error::Out_Of_Memory: return "Out_Of_Memory";
        case Allocator_Error::Invalid_Pointer: return "Invalid_Pointer";
        case Allocator_Error::Invalid_Argument: return "Invalid_Argument";
        case Allocator_Error::Mode_Not_Implemented: return "Mode_Not_Implemented";
    }
    return "Allocator_Error(?)";
}

static Allocator_Result call(Allocator a, Allocator_Mode mode, int64_t size, int64_t alignment, void* old,
                             int64_t old_size, Source_Code_Location loc) {
    if (a.procedure == nullptr) return {nullptr, 0, Allocator_Error::Invalid_Argument};
    return a.procedure(a.data, mode, size, alignment, old, old_size, loc);
}

Allocator_Result mem_alloc(Allocator a, int64_t size, int64_t alignment, Source_Code_Location loc) {
    return call(a, Allocator_Mode::Alloc, size, alignment, nullptr, 0, loc);
}

Allocator_Result mem_alloc_non_zeroed(Allocator a, int64_t size, int64_t alignment, Source_Code_Location loc) {
    return call(a, Allocator_Mode::Alloc_Non_Zeroed, size, alignment, nullptr, 0, loc);
}

Allocator_Error mem_free(Allocator a, void* ptr, Source_Code_Location loc) {
    if (ptr == nullptr) return Allocator_Error::None;
    return call(a, Allocator_Mode::Free, 0, 0, ptr, 0, loc).error;
}

Allocator_Error mem_free_with_size(Allocator a, void* ptr, int64_t size, Source_Code_Location loc) {
    if (ptr == nullptr) return Allocator_Error::None;
    return call(a, Allocator_Mode::Free, 0, 0, ptr, size, loc).error;
}

Allocator_Error mem_free_all(Allocator a, Source_Code_Location loc) {
    return call(a, Allocator_Mode::Free_All, 0, 0, nullptr, 0, loc).error;
}

Allocator_Result mem_resize(Allocator a, void* old, int64_t old_size, int64_t new_size, int64_t alignment,
                            Source_Code_Location loc) {
    return call(a, Allocator_Mode::Resize, new_size, alignment, old, old_size, loc);
}

Allocator_Mode_Set query_features(Allocator a, Source_Code_Location loc) {
    Allocator_Mode_Set set = 0;
    Allocator_Result r = call(a, Allocator_Mode::Query_Features, 0, 0, &set, 0, loc);
    return r.error == Allocator_Error::None ? set : 0;
}

Allocator_Result default_resize_align(Allocator a, void* old, int64_t old_size, int64_t new_size, int64_t alignment,
                                      bool zeroed, Source_Code_Location loc) {
    if (old == nullptr) {
        return call(a, zeroed ? Allocator_Mode::Alloc : Allocator_Mode::Alloc_Non_Zeroed, new_size, alignment,
                    nullptr, 0, loc);
    }
    if (new_size == 0) {
        Allocator_Error err = mem_free_with_size(a, old, old_size, loc);
        return {nullptr, 0, err};
    }
    if (new_size == old_size) return {old, new_size, Allocator_Error::None};
    Allocator_Result r = call(a, Allocator_Mode::Alloc_Non_Zeroed, new_size, alignment, nullptr, 0, loc);
    if (r.error != Allocator_Error::None) return r;
    const int64_t keep = old_size < new_size ? old_size : new_size;
    if (keep > 0) std::memcpy(r.memory, old, static_cast<size_t>(keep));
    if (zeroed && new_size > keep) std::memset(static_cast<char*>(r.memory) + keep, 0, static_cast<size_t>(new_size - keep));
    mem_free_with_size(a, old, old_size, loc);
    return r;
}

// ---- Heap ----------------------------------------------------------------------

static void* heap_aligned(int64_t size, int64_t alignment, bool zeroed) {
    const size_t n = static_cast<size_t>(size);
    if (alignment <= static_cast<int64_t>(alignof(std::max_align_t))) return zeroed ? std::calloc(1, n ? n : 1) : std::malloc(n ? n : 1);
    void* p = nullptr;
    if (posix_memalign(&p, static_cast<size_t>(alignment), n ? n : 1) != 0) return nullptr;
    if (zeroed) std::memset(p, 0, n);
    return p;
}

static Allocator_Result heap_proc(void*, Allocator_Mode mode, int64_t size, int64_t alignment, void* old,
                                  int64_t old_size, Source_Code_Location) {
    switch (mode) {
        case Allocator_Mode::Alloc:
        case Allocator_Mode::Alloc_Non_Zeroed: {
            if (size < 0 || (alignment != 0 && !is_power_of_two(alignment))) return {nullptr, 0, Allocator_Error::Invalid_Argument};
            void* p = heap_aligned(size, alignment, mode == Allocator_Mode::Alloc);
            if (p == nullptr) return {nullptr, 0, Allocator_Error::Out_Of_Memory};
            return {p, size, Allocator_Error::None};
        }
        case Allocator_Mode::Free:
            std::free(old);
            return {};
        case Allocator_Mode::Free_All:
            return {nullptr, 0, Allocator_Error::Mode_Not_Implemented};
        case Allocator_Mode::Resize:
        case Allocator_Mode::Resize_Non_Zeroed: {
            if (size < 0) return {nullptr, 0, Allocator_Error::Invalid_Argument};
            const bool zeroed = mode == Allocator_Mode::Resize;
            if (old == nullptr) {
                void* p = heap_aligned(size, alignment, zeroed);
                if (p == nullptr) return {nullptr, 0, Allocator_Error::Out_Of_Memory};
                return {p, size, Allocator_Error::None};
            }
            if (size == 0) {
                std::free(old);
                return {};
            }
            if (alignment > static_cast<int64_t>(alignof(std::max_align_t))) {
                Allocator self{heap_proc, nullptr};
                return default_resize_align(self, old, old_size, size, alignment, zeroed, {});
            }
            void* p = std::realloc(old, static_cast<size_t>(size));
            if (p == nullptr) return {nullptr, 0, Allocator_Error::Out_Of_Memory};
            if (zeroed && size > old_size) std::memset(static_cast<char*>(p) + old_size, 0, static_cast<size_t>(size - old_size));
            return {p, size, Allocator_Error::None};
        }
        case Allocator_Mode::Query_Features:
            if (old != nullptr) {
                *static_cast<Allocator_Mode_Set*>(old) =
                    mode_bit(Allocator_Mode::Alloc) | mode_bit(Allocator_Mode::Alloc_Non_Zeroed) |
                    mode_bit(Allocator_Mode::Free) | mode_bit(Allocator_Mode::Resize) |
                    mode_bit(Allocator_Mode::Resize_Non_Zeroed) | mode_bit(Allocator_Mode::Query_Features);
            }
            return {};
        case Allocator_Mode::Query_Info:
            return {nullptr, 0, Allocator_Error::Mode_Not_Implemented};
    }
    return {nullptr, 0, Allocator_Error::Mode_Not_Implemented};
}

Allocator heap_allocator() { return {heap_proc, nullptr}; }

static Allocator_Result nil_proc(void*, Allocator_Mode mode, int64_t, int64_t, void*, int64_t, Source_Code_Location) {
    if (mode == Allocator_Mode::Free || mode == Allocator_Mode::Free_All) return {};
    return {nullptr, 0, Allocator_Error::Out_Of_Memory};
}

Allocator nil_allocator() { return {nil_proc, nullptr}; }

}  // namespace runtime
