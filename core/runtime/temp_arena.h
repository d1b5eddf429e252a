#pragma once
// Each thread's temporary arena: scratch memory released in bulk, either all
// at once (free-all) or back to a mark (`Temp_Scope`).

#include <cstdint>

#include "core/runtime/allocator.h"

namespace runtime {

/// A growing arena of blocks taken from a backing allocator. Individual frees
/// are ignored; free-all keeps the first block for reuse.
struct Arena {
    struct Block;
    Block* current = nullptr;   // newest block; older ones linked behind it
    Allocator backing{};
    int64_t min_block_size = 0;
    int64_t total_used = 0;
};

/// Mark of an arena's fill level, to roll back to.
struct Arena_Mark {
    void* block = nullptr;
    int64_t used = 0;
    int64_t total_used = 0;
};

void arena_init(Arena& arena, Allocator backing, int64_t min_block_size);
void arena_destroy(Arena& arena);
Allocator arena_allocator(Arena& arena);
Arena_Mark arena_mark(const Arena& arena);
void arena_release(Arena& arena, Arena_Mark mark);

/// The calling thread's temporary arena (made on first use, freed at thread exit).
Arena& thread_temp_arena();

/// An allocator over the calling thread's temporary arena.
Allocator temp_allocator();

/// Frees every block of the calling thread's temporary arena (at program end).
void destroy_thread_temp_arena();

/// Rolls the thread's temporary arena back to its fill level at construction.
class Temp_Scope {
public:
    Temp_Scope() : arena_(thread_temp_arena()), mark_(arena_mark(arena_)) {}
    ~Temp_Scope() { arena_release(arena_, mark_); }
    Temp_Scope(const Temp_Scope&) = delete;
    Temp_Scope& operator=(const Temp_Scope&) = delete;

private:
    Arena& arena_;
    Arena_Mark mark_;
};

}  // namespace runtime
