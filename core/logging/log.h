#pragma once
// The logging front end: every message goes to the logger of the calling
// thread's context, which decides where the line goes (the runner queues it,
// a test turns it into an event for the main thread).
//
// Each call records the caller's source location without the caller writing
// it. The value-list forms (`log`, `info`, ...) are class templates deduced
// from their arguments, so that the location can follow the values as a
// default argument. A lone identifier in statement position would parse as a
// declaration, so write `logging::info{text};` (or pass two values) there.
// The format forms (`logf`, `infof`, ...) are plain functions whose format
// string carries the location.

#include <fmt/format.h>

#include <string_view>
#include <type_traits>

#include "core/runtime/context.h"
#include "core/runtime/format.h"
#include "core/runtime/logger.h"
#include "core/runtime/source_location.h"

namespace logging {

using runtime::Logger_Level;
using runtime::Source_Code_Location;

/// The text written between consecutive values of a value-list call.
struct Separator {
    std::string_view text = " ";
};

/// A compile-time checked format string together with the location of the
/// call that wrote it.
template <class... Args>
struct Located_Format {
    fmt::format_string<Args...> format;
    Source_Code_Location location;

    template <class S>
    consteval Located_Format(const S& text, Source_Code_Location where = VESK_CALLER_LOCATION)
        : format(text), location(where) {}
};

/// Whether the context's logger would take a message of `level`.
inline bool logger_takes(Logger_Level level) {
    const runtime::Logger& logger = runtime::context().logger;
    return logger.procedure != nullptr && static_cast<int64_t>(level) >= static_cast<int64_t>(logger.lowest_level);
}

/// Hands finished text to the context's logger (no level check).
inline void emit(Logger_Level level, std::string_view text, Source_Code_Location location) {
    const runtime::Logger& logger = runtime::context().logger;
    logger.procedure(logger.data, level, text, logger.options, location);
}

/// Logs `values`, each in its default form with `separator` between them, at
/// an explicit location.
template <class... Args>
void log_at(Logger_Level level, Source_Code_Location location, Separator separator, const Args&... values) {
    if (!logger_takes(level)) return;
    // The text only has to live for the call: the logger copies what it keeps.
    fmt::memory_buffer text;
    bool first = true;
    auto put = [&](const auto& value) {
        if (!first) text.append(separator.text);
        first = false;
        fmt::format_to(std::back_inserter(text), "{}", value);
    };
    (put(values), ...);
    emit(level, std::string_view(text.data(), text.size()), location);
}

/// Logs a formatted message at an explicit location.
template <class... Args>
void logf_at(Logger_Level level, Source_Code_Location location, fmt::format_string<Args...> format, Args&&... args) {
    if (!logger_takes(level)) return;
    fmt::memory_buffer text;
    fmt::format_to(std::back_inserter(text), format, std::forward<Args>(args)...);
    emit(level, std::string_view(text.data(), text.size()), location);
}

/// Logs values at `level`, separated by blanks or by a leading `Separator`.
template <class... Args>
struct log {
    log(Logger_Level level, Args&&... values, Source_Code_Location location = VESK_CALLER_LOCATION) {
        log_at(level, location, Separator{}, values...);
    }
    log(Logger_Level level, Separator separator, Args&&... values,
        Source_Code_Location location = VESK_CALLER_LOCATION) {
        log_at(level, location, separator, values...);
    }
};
template <class... Args>
log(Logger_Level, Args&&...) -> log<Args...>;
template <class... Args>
log(Logger_Level, Separator, Args&&...) -> log<Args...>;

/// Logs a formatted message at `level`.
template <class... Args>
void logf(Logger_Level level, Located_Format<std::type_identity_t<Args>...> format, Args&&... args) {
    logf_at(level, format.location, format.format, std::forward<Args>(args)...);
}

// The level shorthands: `log` and `logf` at Info and at Error.

/// `log` at Info.
template <class... Args>
struct info {
    info(Args&&... values, Source_Code_Location location = VESK_CALLER_LOCATION) {
        log_at(Logger_Level::Info, location, Separator{}, values...);
    }
    info(Separator separator, Args&&... values, Source_Code_Location location = VESK_CALLER_LOCATION) {
        log_at(Logger_Level::Info, location, separator, values...);
    }
};
template <class... Args>
info(Args&&...) -> info<Args...>;
template <class... Args>
info(Separator, Args&&...) -> info<Args...>;

/// `log` at Error.
template <class... Args>
struct error {
    error(Args&&... values, Source_Code_Location location = VESK_CALLER_LOCATION) {
        log_at(Logger_Level::Error, location, Separator{}, values...);
    }
    error(Separator separator, Args&&... values, Source_Code_Location location = VESK_CALLER_LOCATION) {
        log_at(Logger_Level::Error, location, separator, values...);
    }
};
template <class... Args>
error(Args&&...) -> error<Args...>;
template <class... Args>
error(Separator, Args&&...) -> error<Args...>;

/// `logf` at Info.
template <class... Args>
void infof(Located_Format<std::type_identity_t<Args>...> format, Args&&... args) {
    logf_at(Logger_Level::Info, format.location, format.format, std::forward<Args>(args)...);
}
/// `logf` at Error.
template <class... Args>
void errorf(Located_Format<std::type_identity_t<Args>...> format, Args&&... args) {
    logf_at(Logger_Level::Error, format.location, format.format, std::forward<Args>(args)...);
}

}  // namespace logging
