#pragma once
// Thread cancellation off for a scope. Work that is short and bounded (a file
// read, one diagnostic line, closing a descriptor in a destructor) is not worth
// stopping halfway: a stop there would leave a line half written, and a
// cancellation point inside a destructor would end the process. A stop asked
// for meanwhile is acted upon at the next cancellation point after the scope.

#include <pthread.h>

namespace runtime {

/// Disables cancellation of the calling thread for its lifetime and then
/// restores the state it found (so scopes nest).
class Cancellation_Off {
public:
    Cancellation_Off() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &saved_); }
    ~Cancellation_Off() { pthread_setcancelstate(saved_, nullptr); }
    Cancellation_Off(const Cancellation_Off&) = delete;
    Cancellation_Off& operator=(const Cancellation_Off&) = delete;

private:
    int saved_ = PTHREAD_CANCEL_ENABLE;
};

}  // namespace runtime
