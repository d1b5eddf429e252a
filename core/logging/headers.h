#pragma once
// The headers of a log line (level, time, location) and the fixed-size text
// builder they are assembled in. A line's headers never allocate: they are
// built in a buffer on the caller's stack and cut where it is full.

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "core/runtime/logger.h"
#include "core/runtime/source_location.h"
#include "core/runtime/time.h"

namespace logging {

using runtime::Logger_Level;
using runtime::Logger_Option;
using runtime::Logger_Options;

/// Text built in storage the caller owns. A write that does not fit is cut
/// where the storage is full; later writes add nothing.
struct Fixed_Builder {
    char* data = nullptr;
    int64_t capacity = 0;
    int64_t len = 0;
};

/// A builder over `capacity` bytes at `storage`, empty.
inline Fixed_Builder make_fixed_builder(char* storage, int64_t capacity) { return {storage, capacity, 0}; }

/// The text built so far.
inline std::string_view fixed_builder_string(const Fixed_Builder& b) {
    return {b.data, static_cast<size_t>(b.len)};
}

/// Appends as much of `text` as fits.
void fixed_builder_write(Fixed_Builder& b, std::string_view text);

/// Appends formatted text, as much of it as fits.
template <class... Args>
void fixed_builder_writef(Fixed_Builder& b, fmt::format_string<Args...> format, Args&&... args) {
    const size_t room = static_cast<size_t>(b.capacity - b.len);
    auto r = fmt::format_to_n(b.data + b.len, room, format, std::forward<Args>(args)...);
    b.len += static_cast<int64_t>(r.size < room ? r.size : room);
}

/// How many numeric level values `Level_Headers` covers (0 to 49).
constexpr int64_t LEVEL_HEADER_COUNT = 50;

/// The level header of every numeric level 0..49: each run of ten values
/// shares the header of the level that starts it.
constexpr std::array<std::string_view, LEVEL_HEADER_COUNT> make_level_headers() {
    constexpr std::string_view names[] = {"[DEBUG] --- ", "[INFO ] --- ", "[WARN ] --- ", "[ERROR] --- ",
                                          "[FATAL] --- "};
    std::array<std::string_view, LEVEL_HEADER_COUNT> table{};
    for (size_t i = 0; i < table.size(); i++) table[i] = names[i / 10];
    return table;
}

/// Header text by numeric level; each entry is 12 bytes ending in a blank.
inline constexpr std::array<std::string_view, LEVEL_HEADER_COUNT> Level_Headers = make_level_headers();

/// The header of any level value. Values outside the table are clamped to its
/// ends (below 0 reads as Debug, 50 and above as Fatal), so a stray level can
/// never index past it.
std::string_view level_header(Logger_Level level);

/// The terminal colour of a level: grey for Debug, reset for Info, yellow for
/// Warning, red for Error and Fatal, reset for any other value.
std::string_view level_colour(Logger_Level level);

/// The last element of a path (the whole path when it holds no "/").
std::string_view base_name(std::string_view path);

/// Appends the level header (coloured with `Terminal_Color`) when `options` has `Level`.
void do_level_header(Logger_Options options, Fixed_Builder& builder, Logger_Level level);

/// Appends "[date time] " in UTC when `options` has `Date` or `Time`.
void do_time_header(Logger_Options options, Fixed_Builder& builder, runtime::Time at_time);

/// Appends "[file:line:proc()] " with the parts `options` selects, when it
/// selects any of `Short_File_Path`, `Long_File_Path`, `Line`, `Procedure`.
void do_location_header(Logger_Options options, Fixed_Builder& builder, runtime::Source_Code_Location location);

}  // namespace logging
