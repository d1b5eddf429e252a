#include "core/vesk/ast/new_node.h"

#include "core/runtime/context.h"
#include "core/runtime/format.h"

namespace vesk_ast {

namespace detail {

void* allocate_node(int64_t size, int64_t alignment, runtime::Source_Code_Location location) {
    runtime::Allocator_Result r = runtime::mem_alloc(runtime::context().allocator, size, alignment, location);
    // The parser writes into every node at once: stop here with a message
    // rather than at an unexplained write through nil.
    runtime::ensuref(r.memory != nullptr && r.error == runtime::Allocator_Error::None,
                     "Error allocating memory for a syntax-tree node of {} bytes: {}", size, r.error);
    return r.memory;
}

}  // namespace detail

}  // namespace vesk_ast
