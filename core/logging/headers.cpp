#include "core/logging/headers.h"

#include <cstring>

namespace logging {

void fixed_builder_write(Fixed_Builder& b, std::string_view text) {
    int64_t n = static_cast<int64_t>(text.size());
    if (n > b.capacity - b.len) n = b.capacity - b.len;
    if (n <= 0) return;
    std::memcpy(b.data + b.len, text.data(), static_cast<size_t>(n));
    b.len += n;
}

std::string_view level_header(Logger_Level level) {
    int64_t i = static_cast<int64_t>(level);
    if (i < 0) i = 0;
    if (i >= LEVEL_HEADER_COUNT) i = LEVEL_HEADER_COUNT - 1;
    return Level_Headers[static_cast<size_t>(i)];
}

std::string_view level_colour(Logger_Level level) {
    switch (level) {
        case Logger_Level::Debug: return "\x1b[90m";
        case Logger_Level::Info: return "\x1b[0m";
        case Logger_Level::Warning: return "\x1b[33m";
        case Logger_Level::Error:
        case Logger_Level::Fatal: return "\x1b[31m";
    }
    return "\x1b[0m";
}

std::string_view base_name(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void do_level_header(Logger_Options options, Fixed_Builder& builder, Logger_Level level) {
    if (!options.has(Logger_Option::Level)) return;
    const bool colour = options.has(Logger_Option::Terminal_Color);
    if (colour) fixed_builder_write(builder, level_colour(level));
    fixed_builder_write(builder, level_header(level));
    if (colour) fixed_builder_write(builder, "\x1b[0m");
}

void do_time_header(Logger_Options options, Fixed_Builder& builder, runtime::Time at_time) {
    const bool date = options.has(Logger_Option::Date);
    const bool time = options.has(Logger_Option::Time);
    if (!date && !time) return;
    const runtime::Civil_Time c = runtime::to_utc(at_time);
    fixed_builder_write(builder, "[");
    if (date) {
        fixed_builder_writef(builder, "{}-{:02}-{:02}", c.year, c.month, c.day);
        if (time) fixed_builder_write(builder, " ");
    }
    if (time) fixed_builder_writef(builder, "{:02}:{:02}:{:02}", c.hour, c.minute, c.second);
    fixed_builder_write(builder, "] ");
}

void do_location_header(Logger_Options options, Fixed_Builder& builder, runtime::Source_Code_Location location) {
    const bool short_path = options.has(Logger_Option::Short_File_Path);
    const bool long_path = options.has(Logger_Option::Long_File_Path);
    const bool line = options.has(Logger_Option::Line);
    const bool procedure = options.has(Logger_Option::Procedure);
    if (!short_path && !long_path && !line && !procedure) return;

    fixed_builder_write(builder, "[");
    const bool file = short_path || long_path;
    if (file) {
        std::string_view path = location.file_path != nullptr ? location.file_path : "";
        fixed_builder_write(builder, short_path ? base_name(path) : path);
    }
    if (line) {
        if (file) fixed_builder_write(builder, ":");
        fixed_builder_writef(builder, "{}", location.line);
    }
    if (procedure) {
        if (file || line) fixed_builder_write(builder, ":");
        fixed_builder_writef(builder, "{}()", location.procedure != nullptr ? location.procedure : "");
    }
    fixed_builder_write(builder, "] ");
}

}  // namespace logging
