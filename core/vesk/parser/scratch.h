#pragma once
// Scratch memory for the parser's short-lived lists: the calling thread's
// temporary arena, rolled back when the scope ends. When the context allocator
// is that same arena, rolling back would also drop what the parse keeps, so
// the scope then leaves the arena as it is.

#include <optional>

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

}  // namespace vesk_parser
