#pragma once
// The one way this package takes a lock: cancellation is disabled first and
// restored only after the unlock, so a cancelled thread can never be unwound
// while it holds a lock that another thread needs.

#include <pthread.h>

#include <cstdint>

#include "core/runtime/time.h"

namespace thread {

/// Holds `mutex` with thread cancellation disabled for the guard's lifetime.
class No_Cancel_Lock {
public:
    explicit No_Cancel_Lock(pthread_mutex_t& mutex) : mutex_(mutex) {
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old_state_);
        pthread_mutex_lock(&mutex_);
    }
    // Neither call below is a cancellation point, so no forced unwind can
    // start inside this destructor.
    ~No_Cancel_Lock() {
        pthread_mutex_unlock(&mutex_);
        int ignored = 0;
        pthread_setcancelstate(old_state_, &ignored);
    }
    No_Cancel_Lock(const No_Cancel_Lock&) = delete;
    No_Cancel_Lock& operator=(const No_Cancel_Lock&) = delete;

private:
    pthread_mutex_t& mutex_;
    int old_state_ = PTHREAD_CANCEL_ENABLE;
};

/// Initialises a condition variable that measures its timed waits on the monotonic clock.
void monotonic_cond_init(pthread_cond_t& cond);

/// The monotonic clock `after` from now, as a condition variable deadline.
timespec monotonic_deadline(runtime::Duration after);

/// Whether the monotonic clock has passed `deadline`.
bool monotonic_passed(const timespec& deadline);

}  // namespace thread
