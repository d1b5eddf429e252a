#pragma once
// A bounded first-in first-out channel between threads: senders wait while it
// is full, the receiver polls and never waits.
//
// Locking: one pthread mutex per channel and a condition variable on which a
// full sender waits. Every region that holds the mutex runs with thread
// cancellation disabled; a waiting sender waits in short timed slices and,
// between slices, with the mutex released and its cancellation state restored,
// calls pthread_testcancel(). So a cancelled sender unwinds promptly and never
// while holding the channel's lock.

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/runtime/allocator.h"

namespace thread {

/// The type-independent part of a channel: lock, wait condition and ring
/// bookkeeping. The ring of values follows it in the same allocation.
struct Channel_Header {
    pthread_mutex_t mutex;
    pthread_cond_t not_full;  // signalled by a receive
    runtime::Allocator allocator;
    int64_t capacity;
    int64_t value_size;
    int64_t ring_offset;  // from the start of the allocation to the first value
    int64_t head;         // index of the oldest unread value
    int64_t count;        // unread values
    int64_t allocation_size;
};

/// Bounded FIFO channel of trivially copyable T, capacity fixed at creation (default 16),
/// made in ONE allocation (header + ring buffer).
template <class T>
struct Channel {
    Channel_Header header;
};

namespace detail {
runtime::With_Error<Channel_Header*> channel_make_raw(runtime::Allocator a, int64_t capacity, int64_t value_size,
                                                      int64_t value_alignment, int64_t header_size);
void channel_destroy_raw(Channel_Header* h);
bool channel_send_raw(Channel_Header* h, const void* value);
bool channel_try_recv_raw(Channel_Header* h, void* out);
}  // namespace detail

/// A channel with room for `capacity` (>= 1) values, in one allocation from `a`.
/// Invalid_Argument for a capacity below 1.
template <class T>
runtime::With_Error<Channel<T>*> channel_make(runtime::Allocator a, int64_t capacity = 16) {
    static_assert(std::is_trivially_copyable_v<T>, "channel values are copied bytewise");
    static_assert(offsetof(Channel<T>, header) == 0);
    auto r = detail::channel_make_raw(a, capacity, static_cast<int64_t>(sizeof(T)), static_cast<int64_t>(alignof(T)),
                                      static_cast<int64_t>(sizeof(Channel<T>)));
    return {reinterpret_cast<Channel<T>*>(r.value), r.error};
}

/// Frees the one allocation (nullptr is a no-op). No thread may still use the channel.
template <class T>
void channel_destroy(Channel<T>* c) {
    if (c != nullptr) detail::channel_destroy_raw(&c->header);
}

/// Copies `value` in; waits while `capacity` values are unread. The wait is a cancellation point
/// (a cancelled worker blocked here unwinds without holding the channel's lock). False only for a
/// null channel.
template <class T>
bool channel_send(Channel<T>* c, const T& value) {
    if (c == nullptr) return false;
    return detail::channel_send_raw(&c->header, &value);
}

/// Never waits: copies out the oldest value and returns true, or returns false when empty.
template <class T>
bool channel_try_recv(Channel<T>* c, T* out) {
    if (c == nullptr) return false;
    return detail::channel_try_recv_raw(&c->header, out);
}

}  // namespace thread
