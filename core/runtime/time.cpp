#include "core/runtime/time.h"

#include <time.h>
#include <x86intrin.h>

namespace runtime {

Time now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return {static_cast<int64_t>(ts.tv_sec) * SECOND.nanoseconds + ts.tv_nsec};
}

Civil_Time to_utc(Time t) {
    // Days-from-civil inverted (proleptic Gregorian), floor division for times before 1970.
    int64_t secs = t.nanoseconds / SECOND.nanoseconds;
    int64_t nanos = t.nanoseconds % SECOND.nanoseconds;
    if (nanos < 0) {
        nanos += SECOND.nanoseconds;
        secs -= 1;
    }
    int64_t days = secs / 86400;
    int64_t rem = secs % 86400;
    if (rem < 0) {
        rem += 86400;
        days -= 1;
    }
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    Civil_Time c;
    c.year = yoe + era * 400 + (m <= 2 ? 1 : 0);
    c.month = static_cast<int32_t>(m);
    c.day = static_cast<int32_t>(d);
    c.hour = static_cast<int32_t>(rem / 3600);
    c.minute = static_cast<int32_t>(rem % 3600 / 60);
    c.second = static_cast<int32_t>(rem % 60);
    c.nanosecond = nanos;
    return c;
}

uint64_t read_cycle_counter() { return __rdtsc(); }

}  // namespace runtime
