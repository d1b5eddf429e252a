#pragma once
// A stack allocator over a chain of fixed-size blocks. Memory is handed out
// from the newest block and given back by rolling the stack down, which fits
// memory that lives for one task and is released in bulk afterwards.
// Not thread-safe: one user at a time (put a tracking allocator in front for
// a lock).

#include <cstdint>

#include "core/runtime/allocator.h"

namespace mem {

/// One block of a rollback stack (private layout, see rollback_stack.cpp).
struct Rollback_Stack_Block;

/// Blocks of `block_size` bytes from `block_allocator`; first block allocated at init; later blocks
/// on demand; an allocation larger than a block gets a block of its own; free of the newest allocation
/// rolls back, free of an older one (or of one in a block that is not the newest) is accepted
/// (marks it freed; space is reclaimed when everything above it is freed); resize in place when
/// newest; Free_All releases every block but the first (and empties it); Query_Features answers.
struct Rollback_Stack {
    Rollback_Stack_Block* head = nullptr;   // newest block; older blocks are linked behind it
    Rollback_Stack_Block* first = nullptr;  // the block made at init, kept by Free_All
    int64_t block_size = 0;                 // usable bytes of a regular block
    runtime::Allocator block_allocator{};
};

/// Smallest block size accepted by `rollback_stack_init`.
constexpr int64_t ROLLBACK_STACK_MIN_BLOCK_SIZE = 16;

/// Stops the process with "Rollback Stack Allocator block size is too small." (runtime::ensure) when
/// block_size < 16. Returns the first block's allocation error.
runtime::Allocator_Error rollback_stack_init(Rollback_Stack& stack, int64_t block_size,
                                             runtime::Allocator block_allocator);

/// Releases all blocks, the first one included.
void rollback_stack_destroy(Rollback_Stack& stack);

/// The allocator interface of a stack (the stack must outlive every use of it).
runtime::Allocator rollback_stack_allocator(Rollback_Stack& stack);

}  // namespace mem
