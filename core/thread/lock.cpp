#include "core/thread/lock.h"

#include <ctime>

namespace thread {

void monotonic_cond_init(pthread_cond_t& cond) {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&cond, &attr);
    pthread_condattr_destroy(&attr);
}

timespec monotonic_deadline(runtime::Duration after) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const int64_t ns = static_cast<int64_t>(ts.tv_nsec) + after.nanoseconds % runtime::SECOND.nanoseconds;
    ts.tv_sec += static_cast<time_t>(after.nanoseconds / runtime::SECOND.nanoseconds + ns / runtime::SECOND.nanoseconds);
    ts.tv_nsec = static_cast<long>(ns % runtime::SECOND.nanoseconds);
    return ts;
}

bool monotonic_passed(const timespec& deadline) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec > deadline.tv_sec || (ts.tv_sec == deadline.tv_sec && ts.tv_nsec >= deadline.tv_nsec);
}

}  // namespace thread
