#pragma once
// Where a call came from in the program's own source: passed to allocation,
// logging and expectation calls so that reports can name the caller.

#include <cstdint>
#if !defined(__clang__)
#include <source_location>
#endif

namespace runtime {

/// A place in the program's source. `procedure` is the bare function name
/// (no signature), which is what log lines print as "name()".
struct Source_Code_Location {
    const char* file_path = "";
    int32_t line = 0;
    int32_t column = 0;
    const char* procedure = "";

    /// The caller's location when used as a default argument:
    /// `void f(Source_Code_Location loc = Source_Code_Location::current())`.
#if defined(__clang__)
    // clang 14 cannot use libstdc++'s std::source_location; its builtins give the same.
    static constexpr Source_Code_Location current(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                                                  int column = __builtin_COLUMN(),
                                                  const char* procedure = __builtin_FUNCTION()) {
        return {file, static_cast<int32_t>(line), static_cast<int32_t>(column), procedure};
    }
#else
    static constexpr Source_Code_Location current(
        std::source_location where = std::source_location::current(),
        const char* procedure = __builtin_FUNCTION()) {
        return {where.file_name(), static_cast<int32_t>(where.line()),
                static_cast<int32_t>(where.column()), procedure};
    }
#endif
};

}  // namespace runtime

/// Shorthand for the default argument that captures the caller's location.
#define VESK_CALLER_LOCATION ::runtime::Source_Code_Location::current()
