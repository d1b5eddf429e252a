#include "core/runtime/temp_arena.h"

#include <cstring>

#include "core/runtime/context.h"

namespace runtime {

struct Arena::Block {
    Block* prev;
    int64_t capacity;  // usable bytes after the header
    int64_t used;
};

static constexpr int64_t BLOCK_HEADER = static_cast<int64_t>(align_forward(sizeof(Arena::Block), 16));
static constexpr int64_t DEFAULT_TEMP_BLOCK = 4 * 1024 * 1024;

static char* block_base(Arena::Block* b) { return reinterpret_cast<char*>(b) + BLOCK_HEADER; }

void arena_init(Arena& arena, Allocator backing, int64_t min_block_size) {
    arena = {};
    arena.backing = backing;
    arena.min_block_size = min_block_size;
}

static Arena::Block* new_block(Arena& arena, int64_t need) {
    int64_t cap = arena.min_block_size > need ? arena.min_block_size : need;
    Allocator_Result r = mem_alloc_non_zeroed(arena.backing, BLOCK_HEADER + cap, 16);
    if (r.error != Allocator_Error::None) return nullptr;
    auto* b = static_cast<Arena::Block*>(r.memory);
    b->prev = arena.current;
    b->capacity = cap;
    b->used = 0;
    arena.current = b;
    return b;
}

static void* arena_push(Arena& arena, int64_t size, int64_t alignment) {
    if (alignment <= 0) alignment = DEFAULT_ALIGNMENT;
    Arena::Block* b = arena.current;
    if (b != nullptr) {
        uintptr_t base = reinterpret_cast<uintptr_t>(block_base(b));
        uintptr_t at = align_forward(base + static_cast<uintptr_t>(b->used), static_cast<uintptr_t>(alignment));
        int64_t end = static_cast<int64_t>(at - base) + size;
        if (end <= b->capacity) {
            arena.total_used += end - b->used;
            b->used = end;
            return reinterpret_cast<void*>(at);
        }
    }
    b = new_block(arena, size + alignment);
    if (b == nullptr) return nullptr;
    return arena_push(arena, size, alignment);
}

static Allocator_Result arena_proc_on(Arena& arena, Allocator_Mode mode, int64_t size, int64_t alignment, void* old,
                                      int64_t old_size) {
    switch (mode) {
        case Allocator_Mode::Alloc:
        case Allocator_Mode::Alloc_Non_Zeroed: {
            if (size < 0) return {nullptr, 0, Allocator_Error::Invalid_Argument};
            void* p = arena_push(arena, size, alignment);
            if (p == nullptr) return {nullptr, 0, Allocator_Error::Out_Of_Memory};
            if (mode == Allocator_Mode::Alloc) std::memset(p, 0, static_cast<size_t>(size));
            return {p, size, Allocator_Error::None};
        }
        case Allocator_Mode::Free:
            return {};  // arenas release in bulk only
        case Allocator_Mode::Free_All: {
            Arena_Mark first{};
            Arena::Block* b = arena.current;
            while (b != nullptr && b->prev != nullptr) b = b->prev;
            first.block = b;
            arena_release(arena, first);
            return {};
        }
        case Allocator_Mode::Resize:
        case Allocator_Mode::Resize_Non_Zeroed: {
            if (size <= old_size && old != nullptr) return {old, size, Allocator_Error::None};
            void* p = arena_push(arena, size, alignment);
            if (p == nullptr) return {nullptr, 0, Allocator_Error::Out_Of_Memory};
            if (old != nullptr && old_size > 0) std::memcpy(p, old, static_cast<size_t>(old_size));
            if (mode == Allocator_Mode::Resize) std::memset(static_cast<char*>(p) + old_size, 0, static_cast<size_t>(size - old_size));
            return {p, size, Allocator_Error::None};
        }
        case Allocator_Mode::Query_Features:
            if (old != nullptr) {
                *static_cast<Allocator_Mode_Set*>(old) = ALL_MODES_BUT_QUERY_INFO;
            }
            return {};
        case Allocator_Mode::Query_Info:
            return {nullptr, 0, Allocator_Error::Mode_Not_Implemented};
    }
    return {nullptr, 0, Allocator_Error::Mode_Not_Implemented};
}

static Allocator_Result arena_proc(void* data, Allocator_Mode mode, int64_t size, int64_t alignment, void* old,
                                   int64_t old_size, Source_Code_Location) {
    return arena_proc_on(*static_cast<Arena*>(data), mode, size, alignment, old, old_size);
}

void arena_destroy(Arena& arena) {
    Arena::Block* b = arena.current;
    while (b != nullptr) {
        Arena::Block* prev = b->prev;
        mem_free(arena.backing, b);
        b = prev;
    }
    arena.current = nullptr;
    arena.total_used = 0;
}

Allocator arena_allocator(Arena& arena) { return {arena_proc, &arena}; }

Arena_Mark arena_mark(const Arena& arena) {
    return {arena.current, arena.current ? arena.current->used : 0, arena.total_used};
}

void arena_release(Arena& arena, Arena_Mark mark) {
    // Free the blocks made after the mark, then roll the marked block back.
    while (arena.current != nullptr && arena.current != mark.block) {
        Arena::Block* prev = arena.current->prev;
        if (mark.block == nullptr && prev == nullptr) break;  // keep the first block for reuse
        mem_free(arena.backing, arena.current);
        arena.current = prev;
    }
    if (arena.current != nullptr) arena.current->used = arena.current == mark.block ? mark.used : 0;
    arena.total_used = mark.total_used;
}

namespace {
// Owns the thread's arena so that thread exit releases it.
struct Thread_Temp_Arena {
    Arena arena;
    Thread_Temp_Arena() { arena_init(arena, heap_allocator(), DEFAULT_TEMP_BLOCK); }
    ~Thread_Temp_Arena() { arena_destroy(arena); }
};
}  // namespace

Arena& thread_temp_arena() {
    thread_local Thread_Temp_Arena temp;
    return temp.arena;
}

// Resolves the arena of whichever thread calls, so that a context copied to
// another thread still allocates from that thread's own arena.
static Allocator_Result temp_proc(void*, Allocator_Mode mode, int64_t size, int64_t alignment, void* old,
                                  int64_t old_size, Source_Code_Location) {
    return arena_proc_on(thread_temp_arena(), mode, size, alignment, old, old_size);
}

Allocator temp_allocator() { return {temp_proc, nullptr}; }

void destroy_thread_temp_arena() { arena_destroy(thread_temp_arena()); }

}  // namespace runtime
