#pragma once
// Wall-clock time as signed 64-bit nanoseconds, and its UTC calendar form.

#include <compare>
#include <cstdint>

namespace runtime {

/// A span of time in nanoseconds; prints with `{}` as "1h2m3.5s" (see format.h).
struct Duration {
    int64_t nanoseconds = 0;
    friend constexpr bool operator==(Duration, Duration) = default;
    friend constexpr auto operator<=>(Duration, Duration) = default;
};

constexpr Duration NANOSECOND{1};
constexpr Duration MICROSECOND{1000};
constexpr Duration MILLISECOND{1000 * 1000};
constexpr Duration SECOND{1000 * 1000 * 1000};
constexpr Duration MINUTE{60 * SECOND.nanoseconds};
constexpr Duration HOUR{60 * MINUTE.nanoseconds};

/// A point in time: nanoseconds since 1970-01-01T00:00:00Z on the real-time clock.
struct Time {
    int64_t nanoseconds = 0;
    friend constexpr bool operator==(Time, Time) = default;
    friend constexpr auto operator<=>(Time, Time) = default;
};

constexpr Duration diff(Time start, Time end) { return {end.nanoseconds - start.nanoseconds}; }
constexpr Time add(Time t, Duration d) { return {t.nanoseconds + d.nanoseconds}; }

/// The current time of the real-time clock (clock_gettime, CLOCK_REALTIME).
Time now();

/// Time since `start`.
inline Duration since(Time start) { return diff(start, now()); }

/// The UTC calendar fields of a time (proleptic Gregorian; independent of TZ).
struct Civil_Time {
    int64_t year = 1970;
    int32_t month = 1;   // 1..12
    int32_t day = 1;     // 1..31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int64_t nanosecond = 0;
};

Civil_Time to_utc(Time t);

/// The processor's time-stamp counter (full 64 bits).
uint64_t read_cycle_counter();

}  // namespace runtime
