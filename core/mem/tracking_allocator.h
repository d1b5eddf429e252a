#pragma once
// An allocator that forwards to another one and keeps a record of what is
// live, what was freed that it never handed out, and running totals, so that
// leaks and foreign frees can be reported after a task ends.

#include <pthread.h>

#include <cstdint>

#include "core/runtime/allocator.h"
#include "core/runtime/slice.h"
#include "core/runtime/source_location.h"

namespace mem {

/// One live allocation: address, size, alignment, mode, error, the caller's location.
struct Tracking_Allocator_Entry {
    void* memory = nullptr;
    int64_t size = 0;
    int64_t alignment = 0;
    runtime::Allocator_Mode mode = runtime::Allocator_Mode::Alloc;
    runtime::Allocator_Error error = runtime::Allocator_Error::None;
    runtime::Source_Code_Location location{};
};

/// A free of an address that was not live: not forwarded, recorded here.
struct Tracking_Allocator_Bad_Free_Entry {
    void* memory = nullptr;
    runtime::Source_Code_Location location{};
};

/// Thread-safe (own lock). Forwards to `backing`; its tables live in `internals_allocator`.
/// The lock is a plain pthread mutex; every region that holds it runs with
/// thread cancellation disabled, so a cancelled thread never leaves it locked.
struct Tracking_Allocator {
    runtime::Allocator backing{};
    runtime::Allocator internals_allocator{};

    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    /// Open-addressing table keyed by address; an empty slot has memory == nullptr.
    Tracking_Allocator_Entry* slots = nullptr;
    int64_t slot_count = 0;  // a power of two, or 0 before the first allocation
    int64_t live_count = 0;
    runtime::Dynamic_Array<Tracking_Allocator_Bad_Free_Entry> bad_frees{};

    int64_t total_memory_allocated = 0;    // bytes allocated in total
    int64_t total_allocation_count = 0;    // number of allocations
    int64_t total_memory_freed = 0;        // bytes freed in total
    int64_t total_free_count = 0;          // number of frees
    int64_t peak_memory_allocated = 0;     // largest value of current_memory_allocated
    int64_t current_memory_allocated = 0;  // bytes in use now
};

/// Sets up an empty tracker over `backing`, keeping its tables in `internals_allocator`.
void tracking_allocator_init(Tracking_Allocator& t, runtime::Allocator backing, runtime::Allocator internals_allocator);
/// Frees its tables (not the memory still live in `backing`).
void tracking_allocator_destroy(Tracking_Allocator& t);
/// Clears the map, the bad frees and the six counters (keeps the tables' storage).
void tracking_allocator_reset(Tracking_Allocator& t);
/// The allocator interface of a tracker (the tracker must outlive every use of it).
runtime::Allocator tracking_allocator(Tracking_Allocator& t);

/// Number of live allocations (takes the lock).
int64_t tracking_allocator_live_count(Tracking_Allocator& t);
/// Number of bad frees recorded (takes the lock).
int64_t tracking_allocator_bad_free_count(Tracking_Allocator& t);

namespace detail {
/// Holds a tracker's lock with cancellation disabled for its lifetime.
class Tracker_Lock {
public:
    explicit Tracker_Lock(Tracking_Allocator& t);
    ~Tracker_Lock();
    Tracker_Lock(const Tracker_Lock&) = delete;
    Tracker_Lock& operator=(const Tracker_Lock&) = delete;

private:
    Tracking_Allocator& t_;
    int old_cancel_state_;
};
}  // namespace detail

/// Calls f(const Tracking_Allocator_Entry&) for each live allocation in the map's own order
/// (under the lock; f must not call the tracker).
template <class F>
void for_each_live_allocation(Tracking_Allocator& t, F&& f) {
    detail::Tracker_Lock guard(t);
    for (int64_t i = 0; i < t.slot_count; i++) {
        const Tracking_Allocator_Entry& e = t.slots[i];
        if (e.memory != nullptr) f(e);
    }
}

/// Calls f(const Tracking_Allocator_Bad_Free_Entry&) for each bad free in recorded order
/// (under the lock; f must not call the tracker).
template <class F>
void for_each_bad_free(Tracking_Allocator& t, F&& f) {
    detail::Tracker_Lock guard(t);
    for (const Tracking_Allocator_Bad_Free_Entry& e : t.bad_frees) f(e);
}

}  // namespace mem
