#include "core/mem/rollback_stack.h"

#include <cstring>

#include "core/runtime/context.h"

namespace mem {

using runtime::Allocator;
using runtime::Allocator_Error;
using runtime::Allocator_Mode;
using runtime::Allocator_Result;

// A block: this header, then `capacity` usable bytes. Allocations are laid
// down from the bottom; each is preceded by an Alloc_Header that remembers the
// block's fill level before it, so that freeing the newest one rolls back.
struct Rollback_Stack_Block {
    Rollback_Stack_Block* older;
    int64_t capacity;
    int64_t top;   // bytes of the data area in use
    int64_t last;  // data-area offset of the newest live-or-freed allocation's memory, -1 when none
};

namespace {

constexpr uint32_t ALLOC_MAGIC = 0x52424b53u;

struct Alloc_Header {
    int64_t prev_top;   // the block's `top` before this allocation
    int64_t prev_last;  // the block's `last` before this allocation
    int64_t size;
    uint32_t magic;
    uint32_t freed;
};

constexpr int64_t BLOCK_HEADER = static_cast<int64_t>(runtime::align_forward(sizeof(Rollback_Stack_Block), 16));
constexpr int64_t ALLOC_HEADER = static_cast<int64_t>(sizeof(Alloc_Header));

char* data_of(Rollback_Stack_Block* b) { return reinterpret_cast<char*>(b) + BLOCK_HEADER; }

Alloc_Header* header_of(void* memory) { return reinterpret_cast<Alloc_Header*>(static_cast<char*>(memory) - ALLOC_HEADER); }

int64_t normal_alignment(int64_t alignment) {
    if (alignment <= 0) return runtime::DEFAULT_ALIGNMENT;
    return alignment < static_cast<int64_t>(alignof(Alloc_Header)) ? static_cast<int64_t>(alignof(Alloc_Header)) : alignment;
}

// Where an allocation of `size` would start in `b`, or -1 when it does not fit.
int64_t fit_offset(Rollback_Stack_Block* b, int64_t size, int64_t alignment) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(data_of(b));
    const uintptr_t at = runtime::align_forward(base + static_cast<uintptr_t>(b->top + ALLOC_HEADER),
                                                static_cast<uintptr_t>(alignment));
    const int64_t offset = static_cast<int64_t>(at - base);
    if (offset + size > b->capacity) return -1;
    return offset;
}

Rollback_Stack_Block* new_block(Rollback_Stack& stack, int64_t capacity, Allocator_Error* error) {
    Allocator_Result r = runtime::mem_alloc_non_zeroed(stack.block_allocator, BLOCK_HEADER + capacity, 16);
    *error = r.error;
    if (r.error != Allocator_Error::None) return nullptr;
    if (r.memory == nullptr) {
        *error = Allocator_Error::Out_Of_Memory;
        return nullptr;
    }
    auto* b = static_cast<Rollback_Stack_Block*>(r.memory);
    b->older = stack.head;
    b->capacity = capacity;
    b->top = 0;
    b->last = -1;
    stack.head = b;
    return b;
}

void release_block(Rollback_Stack& stack, Rollback_Stack_Block* b) {
    runtime::mem_free_with_size(stack.block_allocator, b, BLOCK_HEADER + b->capacity);
}

Rollback_Stack_Block* block_holding(Rollback_Stack& stack, void* memory) {
    const auto p = reinterpret_cast<uintptr_t>(memory);
    for (Rollback_Stack_Block* b = stack.head; b != nullptr; b = b->older) {
        const auto lo = reinterpret_cast<uintptr_t>(data_of(b));
        if (p >= lo + static_cast<uintptr_t>(ALLOC_HEADER) && p <= lo + static_cast<uintptr_t>(b->top)) return b;
    }
    return nullptr;
}

void* push(Rollback_Stack& stack, int64_t size, int64_t alignment, Allocator_Error* error) {
    *error = Allocator_Error::None;
    Rollback_Stack_Block* b = stack.head;
    int64_t offset = b != nullptr ? fit_offset(b, size, alignment) : -1;
    if (offset < 0) {
        // Worst case for the header and the alignment padding in a fresh block.
        const int64_t need = size + ALLOC_HEADER + alignment;
        b = new_block(stack, need > stack.block_size ? need : stack.block_size, error);
        if (b == nullptr) return nullptr;
        if (stack.first == nullptr) stack.first = b;
        offset = fit_offset(b, size, alignment);
        runtime::ensure(offset >= 0, "rollback stack: a fresh block is too small");
    }
    char* memory = data_of(b) + offset;
    Alloc_Header* h = header_of(memory);
    h->prev_top = b->top;
    h->prev_last = b->last;
    h->size = size;
    h->magic = ALLOC_MAGIC;
    h->freed = 0;
    b->top = offset + size;
    b->last = offset;
    return memory;
}

// Pops freed allocations off the newest block, and releases newest blocks
// (never the first) that became empty, until a live allocation is on top.
void roll_back(Rollback_Stack& stack) {
    while (Rollback_Stack_Block* b = stack.head) {
        while (b->last >= 0) {
            Alloc_Header* h = header_of(data_of(b) + b->last);
            if (h->freed == 0) return;
            h->magic = 0;
            b->top = h->prev_top;
            b->last = h->prev_last;
        }
        if (b == stack.first) return;
        stack.head = b->older;
        release_block(stack, b);
    }
}

Allocator_Error free_one(Rollback_Stack& stack, void* memory) {
    if (memory == nullptr) return Allocator_Error::None;
    Rollback_Stack_Block* b = block_holding(stack, memory);
    if (b == nullptr) return Allocator_Error::Invalid_Pointer;
    Alloc_Header* h = header_of(memory);
    if (h->magic != ALLOC_MAGIC || h->freed != 0) return Allocator_Error::Invalid_Pointer;
    h->freed = 1;
    if (b == stack.head) roll_back(stack);
    return Allocator_Error::None;
}

void free_all(Rollback_Stack& stack) {
    Rollback_Stack_Block* b = stack.head;
    while (b != nullptr && b != stack.first) {
        Rollback_Stack_Block* older = b->older;
        release_block(stack, b);
        b = older;
    }
    stack.head = stack.first;
    if (stack.first != nullptr) {
        stack.first->older = nullptr;
        stack.first->top = 0;
        stack.first->last = -1;
    }
}

Allocator_Result resize(Rollback_Stack& stack, void* old, int64_t new_size, int64_t alignment, bool zeroed) {
    Allocator_Error err = Allocator_Error::None;
    if (old == nullptr) {
        void* p = push(stack, new_size, alignment, &err);
        if (p == nullptr) return {nullptr, 0, err};
        if (zeroed) std::memset(p, 0, static_cast<size_t>(new_size));
        return {p, new_size, Allocator_Error::None};
    }
    Rollback_Stack_Block* b = block_holding(stack, old);
    if (b == nullptr) return {nullptr, 0, Allocator_Error::Invalid_Pointer};
    Alloc_Header* h = header_of(old);
    if (h->magic != ALLOC_MAGIC || h->freed != 0) return {nullptr, 0, Allocator_Error::Invalid_Pointer};
    if (new_size == 0) {
        free_one(stack, old);
        return {nullptr, 0, Allocator_Error::None};
    }
    const int64_t old_size = h->size;
    const int64_t offset = static_cast<char*>(old) - data_of(b);
    const bool aligned = (reinterpret_cast<uintptr_t>(old) & static_cast<uintptr_t>(alignment - 1)) == 0;
    if (aligned && b == stack.head && b->last == offset && offset + new_size <= b->capacity) {
        // The newest allocation grows or shrinks where it is.
        h->size = new_size;
        b->top = offset + new_size;
        if (zeroed && new_size > old_size) std::memset(static_cast<char*>(old) + old_size, 0, static_cast<size_t>(new_size - old_size));
        return {old, new_size, Allocator_Error::None};
    }
    if (aligned && new_size <= old_size) {
        h->size = new_size;
        return {old, new_size, Allocator_Error::None};
    }
    void* p = push(stack, new_size, alignment, &err);
    if (p == nullptr) return {nullptr, 0, err};
    const int64_t keep = old_size < new_size ? old_size : new_size;
    std::memcpy(p, old, static_cast<size_t>(keep));
    if (zeroed && new_size > keep) std::memset(static_cast<char*>(p) + keep, 0, static_cast<size_t>(new_size - keep));
    free_one(stack, old);
    return {p, new_size, Allocator_Error::None};
}

Allocator_Result rollback_stack_proc(void* data, Allocator_Mode mode, int64_t size, int64_t alignment, void* old,
                                     int64_t, runtime::Source_Code_Location) {
    Rollback_Stack& stack = *static_cast<Rollback_Stack*>(data);
    switch (mode) {
        case Allocator_Mode::Alloc:
        case Allocator_Mode::Alloc_Non_Zeroed: {
            if (size < 0 || (alignment != 0 && !runtime::is_power_of_two(alignment))) {
                return {nullptr, 0, Allocator_Error::Invalid_Argument};
            }
            Allocator_Error err = Allocator_Error::None;
            void* p = push(stack, size, normal_alignment(alignment), &err);
            if (p == nullptr) return {nullptr, 0, err};
            if (mode == Allocator_Mode::Alloc) std::memset(p, 0, static_cast<size_t>(size));
            return {p, size, Allocator_Error::None};
        }
        case Allocator_Mode::Free:
            return {nullptr, 0, free_one(stack, old)};
        case Allocator_Mode::Free_All:
            free_all(stack);
            return {};
        case Allocator_Mode::Resize:
        case Allocator_Mode::Resize_Non_Zeroed:
            if (size < 0 || (alignment != 0 && !runtime::is_power_of_two(alignment))) {
                return {nullptr, 0, Allocator_Error::Invalid_Argument};
            }
            return resize(stack, old, size, normal_alignment(alignment), mode == Allocator_Mode::Resize);
        case Allocator_Mode::Query_Features:
            if (old != nullptr) {
                *static_cast<runtime::Allocator_Mode_Set*>(old) = runtime::ALL_MODES_BUT_QUERY_INFO;
            }
            return {};
        case Allocator_Mode::Query_Info:
            return {nullptr, 0, Allocator_Error::Mode_Not_Implemented};
    }
    return {nullptr, 0, Allocator_Error::Mode_Not_Implemented};
}

}  // namespace

Allocator_Error rollback_stack_init(Rollback_Stack& stack, int64_t block_size, Allocator block_allocator) {
    runtime::ensure(block_size >= ROLLBACK_STACK_MIN_BLOCK_SIZE, "Rollback Stack Allocator block size is too small.");
    stack = {};
    stack.block_size = block_size;
    stack.block_allocator = block_allocator;
    Allocator_Error err = Allocator_Error::None;
    stack.first = new_block(stack, block_size, &err);
    return err;
}

void rollback_stack_destroy(Rollback_Stack& stack) {
    Rollback_Stack_Block* b = stack.head;
    while (b != nullptr) {
        Rollback_Stack_Block* older = b->older;
        release_block(stack, b);
        b = older;
    }
    stack.head = nullptr;
    stack.first = nullptr;
}

Allocator rollback_stack_allocator(Rollback_Stack& stack) { return {rollback_stack_proc, &stack}; }

}  // namespace mem
