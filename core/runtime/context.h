#pragma once
// The implicit context: the allocator, the temporary allocator, the assertion
// handler and the logger that every operation of the system uses. Each thread
// has its own current context; `Context_Guard` installs a modified copy for a
// scope and puts the old one back on every path out of it.

#include <cstdint>
#include <string_view>

#include "core/runtime/allocator.h"
#include "core/runtime/logger.h"
#include "core/runtime/source_location.h"

namespace runtime {

/// Called for a broken invariant: `kind` is "runtime assertion",
/// "Runtime assertion" or "panic". Must not return.
using Assertion_Failure_Proc = void (*)(std::string_view kind, std::string_view message, Source_Code_Location location);

/// The per-thread context record.
struct Context {
    Allocator allocator{};
    Allocator temp_allocator{};
    Assertion_Failure_Proc assertion_failure_proc = nullptr;
    Logger logger{};
    void* user_ptr = nullptr;
    int64_t user_index = 0;
    void* internal = nullptr;  // reserved for the runtime's own bookkeeping
};

/// The calling thread's current context. A thread starts with `default_context()`.
Context& context();

/// The defaults: heap allocator, this thread's temporary arena, the trapping
/// assertion handler and the logger that discards everything.
Context default_context();

/// Installs a copy of a context for the guard's lifetime.
class Context_Guard {
public:
    explicit Context_Guard(const Context& replacement) : saved_(context()) { context() = replacement; }
    ~Context_Guard() { context() = saved_; }
    Context_Guard(const Context_Guard&) = delete;
    Context_Guard& operator=(const Context_Guard&) = delete;

private:
    Context saved_;
};

/// Writes "<file>(<line>:<column>) <kind>: <message>\n" to standard error in
/// one write, then executes a trap instruction.
[[noreturn]] void default_assertion_failure_proc(std::string_view kind, std::string_view message,
                                                 Source_Code_Location location);

/// Calls the context's assertion handler (the default one when unset) and
/// never returns.
[[noreturn]] void assertion_failure(std::string_view kind, std::string_view message,
                                    Source_Code_Location location = VESK_CALLER_LOCATION);

/// Stops the process with `message` (kind "runtime assertion") unless `condition` holds.
inline void ensure(bool condition, std::string_view message, Source_Code_Location location = VESK_CALLER_LOCATION) {
    if (!condition) [[unlikely]] assertion_failure("runtime assertion", message, location);
}

/// The context allocator of the calling thread.
Allocator context_allocator();

}  // namespace runtime
