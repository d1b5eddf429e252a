#include "core/thread/channel.h"

#include <cstring>

#include "core/thread/lock.h"

namespace thread {

// A full sender re-checks for a pending cancellation this often.
static constexpr runtime::Duration SEND_WAIT_SLICE{5 * runtime::MILLISECOND.nanoseconds};

namespace detail {

static char* slot_at(Channel_Header* h, int64_t index) {
    return reinterpret_cast<char*>(h) + h->ring_offset + index * h->value_size;
}

runtime::With_Error<Channel_Header*> channel_make_raw(runtime::Allocator a, int64_t capacity, int64_t value_size,
                                                      int64_t value_alignment, int64_t header_size) {
    if (capacity < 1) return {nullptr, runtime::Allocator_Error::Invalid_Argument};
    const int64_t align = value_alignment > static_cast<int64_t>(alignof(Channel_Header))
                              ? value_alignment
                              : static_cast<int64_t>(alignof(Channel_Header));
    const auto ring_offset = static_cast<int64_t>(
        runtime::align_forward(static_cast<uintptr_t>(header_size), static_cast<uintptr_t>(value_alignment)));
    const int64_t total = ring_offset + capacity * value_size;
    runtime::Allocator_Result r = runtime::mem_alloc(a, total, align);
    if (r.error != runtime::Allocator_Error::None) return {nullptr, r.error};
    if (r.memory == nullptr) return {nullptr, runtime::Allocator_Error::Out_Of_Memory};
    auto* h = static_cast<Channel_Header*>(r.memory);
    pthread_mutex_init(&h->mutex, nullptr);
    monotonic_cond_init(h->not_full);
    h->allocator = a;
    h->capacity = capacity;
    h->value_size = value_size;
    h->ring_offset = ring_offset;
    h->head = 0;
    h->count = 0;
    h->allocation_size = total;
    return {h, runtime::Allocator_Error::None};
}

void channel_destroy_raw(Channel_Header* h) {
    pthread_cond_destroy(&h->not_full);
    pthread_mutex_destroy(&h->mutex);
    runtime::mem_free_with_size(h->allocator, h, h->allocation_size);
}

// Puts one value in when there is room (the lock is held).
static bool try_put(Channel_Header* h, const void* value) {
    if (h->count >= h->capacity) return false;
    const int64_t tail = (h->head + h->count) % h->capacity;
    std::memcpy(slot_at(h, tail), value, static_cast<size_t>(h->value_size));
    h->count += 1;
    return true;
}

// One attempt: puts the value in, or waits one slice for room. Kept out of
// line so that the frame in which a cancellation unwinds (channel_send_raw)
// holds no locals of its own: AddressSanitizer leaves the guards of unwound
// frames poisoned, which its own no-return hook then trips over.
[[gnu::noinline]] static bool send_or_wait_a_slice(Channel_Header* h, const void* value) {
    No_Cancel_Lock lock(h->mutex);
    if (try_put(h, value)) return true;
    const timespec deadline = monotonic_deadline(SEND_WAIT_SLICE);
    // Cancellation is disabled here, so this wait never unwinds with the lock held.
    pthread_cond_timedwait(&h->not_full, &h->mutex, &deadline);
    return try_put(h, value);
}

bool channel_send_raw(Channel_Header* h, const void* value) {
    while (!send_or_wait_a_slice(h, value)) {
        // The lock is released and the caller's cancellation state is back.
        pthread_testcancel();
    }
    return true;
}

bool channel_try_recv_raw(Channel_Header* h, void* out) {
    No_Cancel_Lock lock(h->mutex);
    if (h->count == 0) return false;
    std::memcpy(out, slot_at(h, h->head), static_cast<size_t>(h->value_size));
    h->head = (h->head + 1) % h->capacity;
    h->count -= 1;
    pthread_cond_signal(&h->not_full);
    return true;
}

}  // namespace detail
}  // namespace thread
