#pragma once
// Memory rules of the parser. Scratch memory for short-lived lists is the
// calling thread's temporary arena, rolled back when the scope ends; when the
// context allocator is that same arena, rolling back would also drop what the
// parse keeps, so the scope then leaves the arena as it is. Tree storage that
// cannot be had stops the process, as a node that cannot be had does: no
// caller has a path for a missing list.

#include <optional>
#include <string_view>

#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"

namespace vesk_parser {

/// Whether the context allocator draws from the calling thread's temporary arena.
inline bool context_allocator_is_temp_arena() {
    const runtime::Allocator a = runtime::context().allocator;
    const runtime::Allocator temp = runtime::temp_allocator();
    return (a.procedure == temp.procedure && a.data == temp.data) || a.data == &runtime::thread_temp_arena();
}

/// Rolls the thread's temporary arena back at scope end, unless results live there too.
class [[nodiscard]] Scratch_Scope {
public:
    Scratch_Scope() {
        if (!context_allocator_is_temp_arena()) scope_.emplace();
    }
    Scratch_Scope(const Scratch_Scope&) = delete;
    Scratch_Scope& operator=(const Scratch_Scope&) = delete;

private:
    std::optional<runtime::Temp_Scope> scope_;
};

/// Stops the process unless the allocation behind `error` succeeded.
inline void must_allocate(runtime::Allocator_Error error, std::string_view what) {
    runtime::ensure(error == runtime::Allocator_Error::None, what);
}

}  // namespace vesk_parser
