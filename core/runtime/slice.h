#pragma once
// Non-owning and allocator-owned sequences. Both are plain, trivially
// destructible records, so syntax-tree nodes and other arena records can hold
// them; storage is released through the allocator that gave it, never by a
// destructor.

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "core/runtime/allocator.h"

namespace runtime {

/// A view of `len` consecutive `T` (storage owned elsewhere).
template <class T>
struct Slice {
    T* data = nullptr;
    int64_t len = 0;

    T* begin() const { return data; }
    T* end() const { return data + len; }
    bool empty() const { return len == 0; }
    T& operator[](int64_t i) const { return data[i]; }
};

/// A zeroed slice of `n` elements from `a`.
template <class T>
With_Error<Slice<T>> make_slice(int64_t n, Allocator a, Source_Code_Location loc = VESK_CALLER_LOCATION) {
    static_assert(std::is_trivially_destructible_v<T>);
    if (n <= 0) return {};
    Allocator_Result r = mem_alloc(a, n * static_cast<int64_t>(sizeof(T)), alignof(T), loc);
    if (r.error != Allocator_Error::None) return {{}, r.error};
    return {{static_cast<T*>(r.memory), n}, Allocator_Error::None};
}

/// Frees a slice made by `make_slice`.
template <class T>
Allocator_Error delete_slice(Slice<T> s, Allocator a, Source_Code_Location loc = VESK_CALLER_LOCATION) {
    return mem_free_with_size(a, s.data, s.len * static_cast<int64_t>(sizeof(T)), loc);
}

/// A growable array whose storage comes from `allocator`. Zero-initialised it
/// is empty and allocates from the context allocator on first append.
template <class T>
struct Dynamic_Array {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "Dynamic_Array moves its elements with memcpy");
    T* data = nullptr;
    int64_t len = 0;
    int64_t cap = 0;
    Allocator allocator{};

    T* begin() const { return data; }
    T* end() const { return data + len; }
    bool empty() const { return len == 0; }
    T& operator[](int64_t i) const { return data[i]; }
    Slice<T> slice() const { return {data, len}; }
};

Allocator context_allocator();  // defined in context.cpp; avoids a header cycle

/// An empty array with room for `cap` elements from `a`.
template <class T>
With_Error<Dynamic_Array<T>> make_dynamic_array(int64_t cap, Allocator a, Source_Code_Location loc = VESK_CALLER_LOCATION) {
    Dynamic_Array<T> arr;
    arr.allocator = a;
    if (cap > 0) {
        Allocator_Result r = mem_alloc(a, cap * static_cast<int64_t>(sizeof(T)), alignof(T), loc);
        if (r.error != Allocator_Error::None) return {arr, r.error};
        arr.data = static_cast<T*>(r.memory);
        arr.cap = cap;
    }
    return {arr, Allocator_Error::None};
}

/// Ensures room for `cap` elements in all.
template <class T>
Allocator_Error reserve(Dynamic_Array<T>& arr, int64_t cap, Source_Code_Location loc = VESK_CALLER_LOCATION) {
    if (cap <= arr.cap) return Allocator_Error::None;
    if (arr.allocator.procedure == nullptr) arr.allocator = context_allocator();
    const int64_t elem = static_cast<int64_t>(sizeof(T));
    Allocator_Result r = mem_resize(arr.allocator, arr.data, arr.cap * elem, cap * elem, alignof(T), loc);
    if (r.error != Allocator_Error::None) return r.error;
    arr.data = static_cast<T*>(r.memory);
    arr.cap = cap;
    return Allocator_Error::None;
}

/// Appends one element, doubling the capacity when full.
template <class T>
Allocator_Error append(Dynamic_Array<T>& arr, const T& value, Source_Code_Location loc = VESK_CALLER_LOCATION) {
    if (arr.len == arr.cap) {
        Allocator_Error err = reserve(arr, arr.cap < 8 ? 8 : 2 * arr.cap, loc);
        if (err != Allocator_Error::None) return err;
    }
    std::memcpy(static_cast<void*>(arr.data + arr.len), &value, sizeof(T));
    arr.len += 1;
    return Allocator_Error::None;
}

/// Removes the last element and returns it (the array must not be empty).
template <class T>
T pop(Dynamic_Array<T>& arr) {
    arr.len -= 1;
    return arr.data[arr.len];
}

/// Removes element `i` by moving the last element into its place.
template <class T>
void unordered_remove(Dynamic_Array<T>& arr, int64_t i) {
    arr.data[i] = arr.data[arr.len - 1];
    arr.len -= 1;
}

/// Empties the array and keeps its storage.
template <class T>
void clear(Dynamic_Array<T>& arr) { arr.len = 0; }

/// Shrinks the storage to the length.
template <class T>
Allocator_Error shrink(Dynamic_Array<T>& arr, Source_Code_Location loc = VESK_CALLER_LOCATION) {
    if (arr.cap == arr.len || arr.data == nullptr) return Allocator_Error::None;
    const int64_t elem = static_cast<int64_t>(sizeof(T));
    Allocator_Result r = mem_resize(arr.allocator, arr.data, arr.cap * elem, arr.len * elem, alignof(T), loc);
    if (r.error != Allocator_Error::None) return r.error;
    arr.data = static_cast<T*>(r.memory);
    arr.cap = arr.len;
    return Allocator_Error::None;
}

/// Frees the storage and empties the array.
template <class T>
void destroy(Dynamic_Array<T>& arr, Source_Code_Location loc = VESK_CALLER_LOCATION) {
    if (arr.data != nullptr) mem_free_with_size(arr.allocator, arr.data, arr.cap * static_cast<int64_t>(sizeof(T)), loc);
    arr.data = nullptr;
    arr.len = arr.cap = 0;
}

// ---- Strings -------------------------------------------------------------------

/// A copy of `s` in memory from `a` (with a NUL after it, not counted).
With_Error<std::string_view> clone_string(std::string_view s, Allocator a, Source_Code_Location loc = VESK_CALLER_LOCATION);

/// Frees a string made by `clone_string` (or any string the allocator owns).
Allocator_Error delete_string(std::string_view s, Allocator a, Source_Code_Location loc = VESK_CALLER_LOCATION);

}  // namespace runtime
