#pragma once
// Allocators are a procedure plus a data pointer, so that any memory scheme
// (heap, arena, rollback stack, tracker) can stand behind the same calls.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/runtime/source_location.h"

namespace runtime {

/// What an allocator call asks for.
enum class Allocator_Mode : uint8_t {
    Alloc,
    Free,
    Free_All,
    Resize,
    Query_Features,
    Query_Info,
    Alloc_Non_Zeroed,
    Resize_Non_Zeroed,
};

/// Bit set of `Allocator_Mode`, bit n for mode n; the answer to Query_Features.
using Allocator_Mode_Set = uint32_t;

constexpr Allocator_Mode_Set mode_bit(Allocator_Mode m) { return Allocator_Mode_Set{1} << static_cast<unsigned>(m); }

/// What an allocator that serves every mode but Query_Info answers to Query_Features.
constexpr Allocator_Mode_Set ALL_MODES_BUT_QUERY_INFO =
    mode_bit(Allocator_Mode::Alloc) | mode_bit(Allocator_Mode::Alloc_Non_Zeroed) | mode_bit(Allocator_Mode::Free) |
    mode_bit(Allocator_Mode::Free_All) | mode_bit(Allocator_Mode::Resize) | mode_bit(Allocator_Mode::Resize_Non_Zeroed) |
    mode_bit(Allocator_Mode::Query_Features);

/// Why an allocator call failed; `None` on success.
enum class Allocator_Error : uint8_t {
    None,
    Out_Of_Memory,
    Invalid_Pointer,
    Invalid_Argument,
    Mode_Not_Implemented,
};

/// Enumerator name of an error, as `%v` prints it ("Out_Of_Memory").
const char* to_string(Allocator_Error e);

/// What Query_Info fills in (pointed to by `old_memory`).
struct Allocator_Query_Info {
    void* pointer = nullptr;
    int64_t size = -1;       // -1 when unknown
    int64_t alignment = -1;  // -1 when unknown
};

/// Memory handed out by an allocator call (or nullptr/0) and its error.
struct Allocator_Result {
    void* memory = nullptr;
    int64_t size = 0;
    Allocator_Error error = Allocator_Error::None;
};

/// The allocator procedure. Query_Features writes an `Allocator_Mode_Set`
/// to `old_memory`; Query_Info fills the `Allocator_Query_Info` there.
using Allocator_Proc = Allocator_Result (*)(void* data, Allocator_Mode mode, int64_t size, int64_t alignment,
                                            void* old_memory, int64_t old_size, Source_Code_Location location);

/// An allocator: procedure plus its state.
struct Allocator {
    Allocator_Proc procedure = nullptr;
    void* data = nullptr;
};

constexpr int64_t DEFAULT_ALIGNMENT = 2 * alignof(void*);

// ---- Calls through an allocator -------------------------------------------------

/// Zeroed memory of `size` bytes.
Allocator_Result mem_alloc(Allocator a, int64_t size, int64_t alignment = DEFAULT_ALIGNMENT,
                           Source_Code_Location loc = VESK_CALLER_LOCATION);
/// Memory of `size` bytes whose contents are unspecified.
Allocator_Result mem_alloc_non_zeroed(Allocator a, int64_t size, int64_t alignment = DEFAULT_ALIGNMENT,
                                      Source_Code_Location loc = VESK_CALLER_LOCATION);
/// Frees one allocation; freeing nullptr is a no-op.
Allocator_Error mem_free(Allocator a, void* ptr, Source_Code_Location loc = VESK_CALLER_LOCATION);
/// Frees one allocation whose size the caller knows.
Allocator_Error mem_free_with_size(Allocator a, void* ptr, int64_t size, Source_Code_Location loc = VESK_CALLER_LOCATION);
/// Releases everything the allocator handed out, where it supports that.
Allocator_Error mem_free_all(Allocator a, Source_Code_Location loc = VESK_CALLER_LOCATION);
/// Grows or shrinks an allocation; new bytes are zeroed.
Allocator_Result mem_resize(Allocator a, void* old, int64_t old_size, int64_t new_size,
                            int64_t alignment = DEFAULT_ALIGNMENT, Source_Code_Location loc = VESK_CALLER_LOCATION);
/// The modes the allocator serves (0 when it cannot say).
Allocator_Mode_Set query_features(Allocator a, Source_Code_Location loc = VESK_CALLER_LOCATION);

/// A fallback resize for allocators without an in-place one: alloc, copy, free.
Allocator_Result default_resize_align(Allocator a, void* old, int64_t old_size, int64_t new_size, int64_t alignment,
                                      bool zeroed, Source_Code_Location loc);

// ---- The heap ------------------------------------------------------------------

/// The system heap (malloc, calloc, realloc, free, aligned where asked).
Allocator heap_allocator();

/// An allocator that refuses everything: for places that must not allocate.
Allocator nil_allocator();

/// Whether `x` is a power of two above zero.
constexpr bool is_power_of_two(int64_t x) { return x > 0 && (x & (x - 1)) == 0; }
/// `x` rounded up to a multiple of `align` (a power of two).
constexpr uintptr_t align_forward(uintptr_t x, uintptr_t align) { return (x + align - 1) & ~(align - 1); }

// ---- Typed helpers -------------------------------------------------------------

/// A value together with the allocation error that came with it.
template <class T>
struct With_Error {
    T value{};
    Allocator_Error error = Allocator_Error::None;
};

/// One zeroed `T` from `a`. Only for types that zero-initialised memory represents.
template <class T>
With_Error<T*> new_zeroed(Allocator a, Source_Code_Location loc = VESK_CALLER_LOCATION) {
    static_assert(std::is_trivially_destructible_v<T>, "allocator-owned records must be trivially destructible");
    Allocator_Result r = mem_alloc(a, sizeof(T), alignof(T), loc);
    return {static_cast<T*>(r.memory), r.error};
}

/// Frees what `new_zeroed` gave.
template <class T>
Allocator_Error free_one(Allocator a, T* p, Source_Code_Location loc = VESK_CALLER_LOCATION) {
    return mem_free_with_size(a, p, sizeof(T), loc);
}

}  // namespace runtime
