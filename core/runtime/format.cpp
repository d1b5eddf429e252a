#include "core/runtime/format.h"

#include <cstring>

namespace runtime {

size_t format_byte_count(int64_t bytes, char* out) {
    static constexpr const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    const bool negative = bytes < 0;
    // Work on the magnitude as unsigned so that the most negative value is fine too.
    uint64_t n = negative ? 0 - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
    char* p = out;
    if (negative) *p++ = '-';
    if (n < 1024) {
        p = fmt::format_to(p, "{}B", n);
        return static_cast<size_t>(p - out);
    }
    int unit = 0;
    uint64_t rest = n;
    while (rest >= 1024 && unit < 6) {
        rest /= 1024;
        unit += 1;
    }
    const double value = static_cast<double>(n) / static_cast<double>(uint64_t{1} << (10 * unit));
    p = fmt::format_to(p, "{:.2f}{}", value, units[unit]);
    return static_cast<size_t>(p - out);
}

// Writes `v` / 10^digits with the decimals that are not trailing zeros.
static char* fraction(char* p, uint64_t whole, uint64_t frac, int digits) {
    p = fmt::format_to(p, "{}", whole);
    if (frac == 0) return p;
    char tmp[16];
    for (int i = digits - 1; i >= 0; --i) {
        tmp[i] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    int keep = digits;
    while (keep > 0 && tmp[keep - 1] == '0') --keep;
    *p++ = '.';
    std::memcpy(p, tmp, static_cast<size_t>(keep));
    return p + keep;
}

size_t format_duration(Duration d, char* out) {
    char* p = out;
    if (d.nanoseconds == 0) {
        std::memcpy(p, "0s", 2);
        return 2;
    }
    uint64_t u = d.nanoseconds < 0 ? 0 - static_cast<uint64_t>(d.nanoseconds) : static_cast<uint64_t>(d.nanoseconds);
    if (d.nanoseconds < 0) *p++ = '-';
    if (u < 1000) {
        p = fmt::format_to(p, "{}ns", u);
    } else if (u < 1000 * 1000) {
        p = fraction(p, u / 1000, u % 1000, 3);
        std::memcpy(p, "\xC2\xB5s", 3);  // µs
        p += 3;
    } else if (u < 1000 * 1000 * 1000) {
        p = fraction(p, u / 1000000, u % 1000000, 6);
        std::memcpy(p, "ms", 2);
        p += 2;
    } else {
        const uint64_t sec_ns = 1000000000;
        uint64_t hours = u / (3600 * sec_ns);
        uint64_t rest = u % (3600 * sec_ns);
        uint64_t minutes = rest / (60 * sec_ns);
        rest %= 60 * sec_ns;
        if (hours > 0) p = fmt::format_to(p, "{}h", hours);
        if (hours > 0 || minutes > 0) p = fmt::format_to(p, "{}m", minutes);
        p = fraction(p, rest / sec_ns, rest % sec_ns, 9);
        *p++ = 's';
    }
    return static_cast<size_t>(p - out);
}

std::string_view level_name(Logger_Level level) {
    switch (level) {
        case Logger_Level::Debug: return "Debug";
        case Logger_Level::Info: return "Info";
        case Logger_Level::Warning: return "Warning";
        case Logger_Level::Error: return "Error";
        case Logger_Level::Fatal: return "Fatal";
    }
    return "Logger_Level(?)";
}

}  // namespace runtime
