#pragma once
// The logger record that every context carries. The logging package gives the
// procedures that format and emit lines; the record lives here because the
// context must hold one.

#include <cstdint>
#include <string_view>

#include "core/runtime/source_location.h"

namespace runtime {

/// Severity of a log message.
enum class Logger_Level : int64_t {
    Debug = 0,
    Info = 10,
    Warning = 20,
    Error = 30,
    Fatal = 40,
};

/// Which headers a log line carries; used as a bit set (`Logger_Options`).
enum class Logger_Option : uint16_t {
    Level = 0,
    Date = 1,
    Time = 2,
    Short_File_Path = 3,
    Long_File_Path = 4,
    Line = 5,
    Procedure = 6,
    Terminal_Color = 7,
    Thread_Id = 8,
};

/// 16-bit set of `Logger_Option`, bit n for value n.
struct Logger_Options {
    uint16_t bits = 0;

    constexpr Logger_Options() = default;
    constexpr Logger_Options(std::initializer_list<Logger_Option> opts) {
        for (Logger_Option o : opts) bits = static_cast<uint16_t>(bits | (1u << static_cast<unsigned>(o)));
    }
    constexpr bool has(Logger_Option o) const { return (bits >> static_cast<unsigned>(o)) & 1u; }
    friend constexpr bool operator==(Logger_Options, Logger_Options) = default;
};

/// Receives every message that passes the logger's lowest level.
using Logger_Proc = void (*)(void* data, Logger_Level level, std::string_view text, Logger_Options options,
                             Source_Code_Location location);

/// A logger: procedure, its state, the lowest level it takes and its headers.
struct Logger {
    Logger_Proc procedure = nullptr;
    void* data = nullptr;
    Logger_Level lowest_level = Logger_Level::Debug;
    Logger_Options options{};
};

/// The logger that discards every message.
Logger nil_logger();

}  // namespace runtime
