#pragma once
// Formatted printing on libfmt, plus the few value forms the system prints
// that fmt lacks: byte counts with a unit, durations, bare upper-case
// addresses and allocator errors by name.

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

#include "core/runtime/allocator.h"
#include "core/runtime/logger.h"
#include "core/runtime/time.h"

namespace runtime {

/// A byte count that prints with a binary unit: 500B, 1.50KiB, 8.00EiB.
struct Byte_Count {
    int64_t bytes = 0;
};

/// An address that prints as upper-case hexadecimal without a prefix.
struct Address {
    const void* pointer = nullptr;
};

/// Text of a byte count: "B" below 1024, else two decimals and the unit.
/// Writes into `out` (at least 32 bytes) and returns the used length.
size_t format_byte_count(int64_t bytes, char* out);

/// Text of a duration: "0s", "999ns", "1.5µs", "1.234567ms", "1h2m3.5s".
/// Writes into `out` (at least 40 bytes) and returns the used length.
size_t format_duration(Duration d, char* out);

/// Enumerator name of a log level ("Info"), or its number when not one.
std::string_view level_name(Logger_Level level);

}  // namespace runtime

// Each formatter renders its value to text first, then takes the usual string
// format options (width, fill, alignment) from fmt's own string formatter.

template <>
struct fmt::formatter<runtime::Byte_Count> : fmt::formatter<std::string_view> {
    template <class Ctx>
    auto format(runtime::Byte_Count b, Ctx& ctx) const {
        char text[32];
        size_t n = runtime::format_byte_count(b.bytes, text);
        return fmt::formatter<std::string_view>::format(std::string_view(text, n), ctx);
    }
};

template <>
struct fmt::formatter<runtime::Duration> : fmt::formatter<std::string_view> {
    template <class Ctx>
    auto format(runtime::Duration d, Ctx& ctx) const {
        char text[40];
        size_t n = runtime::format_duration(d, text);
        return fmt::formatter<std::string_view>::format(std::string_view(text, n), ctx);
    }
};

template <>
struct fmt::formatter<runtime::Address> : fmt::formatter<std::string_view> {
    template <class Ctx>
    auto format(runtime::Address a, Ctx& ctx) const {
        char text[24];
        auto end = fmt::format_to(text, "{:X}", reinterpret_cast<uintptr_t>(a.pointer));
        return fmt::formatter<std::string_view>::format(std::string_view(text, static_cast<size_t>(end - text)), ctx);
    }
};

template <>
struct fmt::formatter<runtime::Allocator_Error> : fmt::formatter<std::string_view> {
    template <class Ctx>
    auto format(runtime::Allocator_Error e, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(runtime::to_string(e), ctx);
    }
};

template <>
struct fmt::formatter<runtime::Logger_Level> : fmt::formatter<std::string_view> {
    template <class Ctx>
    auto format(runtime::Logger_Level l, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(runtime::level_name(l), ctx);
    }
};

namespace runtime {

/// Stops the process (kind "Runtime assertion") with a formatted message
/// unless `condition` holds. The message is only formatted on failure.
template <class... Args>
struct ensuref {
    ensuref(bool condition, fmt::format_string<Args...> format, Args&&... args,
            Source_Code_Location location = VESK_CALLER_LOCATION);
};
template <class... Args>
ensuref(bool, fmt::format_string<Args...>, Args&&...) -> ensuref<Args...>;

[[noreturn]] void formatted_assertion_failure(fmt::string_view format, fmt::format_args args,
                                              Source_Code_Location location);

template <class... Args>
ensuref<Args...>::ensuref(bool condition, fmt::format_string<Args...> format, Args&&... args,
                          Source_Code_Location location) {
    if (!condition) [[unlikely]]
        formatted_assertion_failure(format, fmt::make_format_args(args...), location);
}

}  // namespace runtime
