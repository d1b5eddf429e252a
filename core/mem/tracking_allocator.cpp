#include "core/mem/tracking_allocator.h"

#include <cstring>

#include "core/runtime/context.h"

namespace mem {

using runtime::Allocator;
using runtime::Allocator_Error;
using runtime::Allocator_Mode;
using runtime::Allocator_Result;
using runtime::Source_Code_Location;

namespace detail {

// Cancellation is disabled before the lock is taken and restored after it is
// released, so no cancellation point is ever reached with the lock held.
Tracker_Lock::Tracker_Lock(Tracking_Allocator& t) : t_(t), old_cancel_state_(PTHREAD_CANCEL_ENABLE) {
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old_cancel_state_);
    pthread_mutex_lock(&t_.lock);
}

Tracker_Lock::~Tracker_Lock() {
    pthread_mutex_unlock(&t_.lock);
    int ignored = 0;
    pthread_setcancelstate(old_cancel_state_, &ignored);
}

}  // namespace detail

namespace {

// ---- The address map: open addressing, linear probing, backward-shift delete --

uint64_t slot_hash(const void* p) {
    // Addresses are aligned, so mix the bits before taking the low ones.
    uint64_t x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return x;
}

int64_t find_slot(const Tracking_Allocator& t, const void* p) {
    if (t.slot_count == 0) return -1;
    const uint64_t mask = static_cast<uint64_t>(t.slot_count - 1);
    for (uint64_t i = slot_hash(p) & mask;; i = (i + 1) & mask) {
        const void* m = t.slots[i].memory;
        if (m == p) return static_cast<int64_t>(i);
        if (m == nullptr) return -1;
    }
}

void place(Tracking_Allocator_Entry* slots, int64_t count, const Tracking_Allocator_Entry& e) {
    const uint64_t mask = static_cast<uint64_t>(count - 1);
    uint64_t i = slot_hash(e.memory) & mask;
    while (slots[i].memory != nullptr && slots[i].memory != e.memory) i = (i + 1) & mask;
    slots[i] = e;
}

bool grow_map(Tracking_Allocator& t) {
    const int64_t count = t.slot_count == 0 ? 64 : 2 * t.slot_count;
    auto r = runtime::mem_alloc(t.internals_allocator, count * static_cast<int64_t>(sizeof(Tracking_Allocator_Entry)),
                                alignof(Tracking_Allocator_Entry));
    if (r.error != Allocator_Error::None || r.memory == nullptr) return false;
    auto* slots = static_cast<Tracking_Allocator_Entry*>(r.memory);
    for (int64_t i = 0; i < count; i++) slots[i] = {};
    for (int64_t i = 0; i < t.slot_count; i++) {
        if (t.slots[i].memory != nullptr) place(slots, count, t.slots[i]);
    }
    if (t.slots != nullptr) {
        runtime::mem_free_with_size(t.internals_allocator, t.slots,
                                    t.slot_count * static_cast<int64_t>(sizeof(Tracking_Allocator_Entry)));
    }
    t.slots = slots;
    t.slot_count = count;
    return true;
}

void map_insert(Tracking_Allocator& t, const Tracking_Allocator_Entry& e) {
    if (find_slot(t, e.memory) < 0) {
        if ((t.live_count + 1) * 4 > t.slot_count * 3 && !grow_map(t)) {
            // Out of table memory: the allocation stays valid, only untracked.
            return;
        }
        t.live_count += 1;
    }
    place(t.slots, t.slot_count, e);
}

void map_remove_at(Tracking_Allocator& t, int64_t at) {
    const uint64_t mask = static_cast<uint64_t>(t.slot_count - 1);
    uint64_t hole = static_cast<uint64_t>(at);
    t.slots[hole] = {};
    // Shift later members of the probe run back so that lookups still find them.
    for (uint64_t i = (hole + 1) & mask; t.slots[i].memory != nullptr; i = (i + 1) & mask) {
        const uint64_t home = slot_hash(t.slots[i].memory) & mask;
        const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
        if (stays) continue;
        t.slots[hole] = t.slots[i];
        t.slots[i] = {};
        hole = i;
    }
    t.live_count -= 1;
}

void map_clear(Tracking_Allocator& t) {
    for (int64_t i = 0; i < t.slot_count; i++) t.slots[i] = {};
    t.live_count = 0;
}

// ---- Counters ------------------------------------------------------------------

void count_alloc(Tracking_Allocator& t, int64_t size) {
    t.total_memory_allocated += size;
    t.total_allocation_count += 1;
    t.current_memory_allocated += size;
    if (t.current_memory_allocated > t.peak_memory_allocated) t.peak_memory_allocated = t.current_memory_allocated;
}

void count_free(Tracking_Allocator& t, int64_t size) {
    t.total_memory_freed += size;
    t.total_free_count += 1;
    t.current_memory_allocated -= size;
}

void record(Tracking_Allocator& t, void* memory, int64_t size, int64_t alignment, Allocator_Mode mode,
            Allocator_Error error, Source_Code_Location loc) {
    map_insert(t, {memory, size, alignment, mode, error, loc});
    count_alloc(t, size);
}

void record_bad_free(Tracking_Allocator& t, void* memory, Source_Code_Location loc) {
    if (t.bad_frees.allocator.procedure == nullptr) t.bad_frees.allocator = t.internals_allocator;
    runtime::append(t.bad_frees, Tracking_Allocator_Bad_Free_Entry{memory, loc});
}

Allocator_Result tracking_proc(void* data, Allocator_Mode mode, int64_t size, int64_t alignment, void* old,
                               int64_t old_size, Source_Code_Location loc) {
    Tracking_Allocator& t = *static_cast<Tracking_Allocator*>(data);
    detail::Tracker_Lock guard(t);
    const Allocator backing = t.backing;
    if (backing.procedure == nullptr) return {nullptr, 0, Allocator_Error::Invalid_Argument};
    switch (mode) {
        case Allocator_Mode::Alloc:
        case Allocator_Mode::Alloc_Non_Zeroed: {
            Allocator_Result r = backing.procedure(backing.data, mode, size, alignment, old, old_size, loc);
            if (r.memory != nullptr) record(t, r.memory, size, alignment, mode, r.error, loc);
            return r;
        }
        case Allocator_Mode::Free: {
            if (old == nullptr) return {};
            const int64_t at = find_slot(t, old);
            if (at < 0) {
                record_bad_free(t, old, loc);
                return {};
            }
            const int64_t live_size = t.slots[at].size;
            Allocator_Result r = backing.procedure(backing.data, mode, size, alignment, old, live_size, loc);
            if (r.error == Allocator_Error::None) {
                map_remove_at(t, at);
                count_free(t, live_size);
            }
            return r;
        }
        case Allocator_Mode::Free_All: {
            Allocator_Result r = backing.procedure(backing.data, mode, size, alignment, old, old_size, loc);
            runtime::Allocator_Mode_Set features = 0;
            backing.procedure(backing.data, Allocator_Mode::Query_Features, 0, 0, &features, 0, loc);
            if ((features & runtime::mode_bit(Allocator_Mode::Free_All)) != 0) {
                map_clear(t);
                t.current_memory_allocated = 0;
            }
            return r;
        }
        case Allocator_Mode::Resize:
        case Allocator_Mode::Resize_Non_Zeroed: {
            int64_t at = -1;
            if (old != nullptr) {
                at = find_slot(t, old);
                // Resizing memory this tracker never handed out is refused, not forwarded.
                if (at < 0) return {nullptr, 0, Allocator_Error::Invalid_Pointer};
            }
            const int64_t live_size = at >= 0 ? t.slots[at].size : 0;
            Allocator_Result r = backing.procedure(backing.data, mode, size, alignment, old, live_size, loc);
            if (r.error != Allocator_Error::None) return r;
            if (at >= 0) {
                map_remove_at(t, at);
                count_free(t, live_size);
            }
            if (r.memory != nullptr) record(t, r.memory, size, alignment, mode, r.error, loc);
            return r;
        }
        case Allocator_Mode::Query_Features:
        case Allocator_Mode::Query_Info:
            return backing.procedure(backing.data, mode, size, alignment, old, old_size, loc);
    }
    return {nullptr, 0, Allocator_Error::Mode_Not_Implemented};
}

}  // namespace

void tracking_allocator_init(Tracking_Allocator& t, Allocator backing, Allocator internals_allocator) {
    t.backing = backing;
    t.internals_allocator = internals_allocator;
    pthread_mutex_init(&t.lock, nullptr);
    t.slots = nullptr;
    t.slot_count = 0;
    t.live_count = 0;
    t.bad_frees = {};
    t.bad_frees.allocator = internals_allocator;
    t.total_memory_allocated = 0;
    t.total_allocation_count = 0;
    t.total_memory_freed = 0;
    t.total_free_count = 0;
    t.peak_memory_allocated = 0;
    t.current_memory_allocated = 0;
}

void tracking_allocator_destroy(Tracking_Allocator& t) {
    {
        detail::Tracker_Lock guard(t);
        if (t.slots != nullptr) {
            runtime::mem_free_with_size(t.internals_allocator, t.slots,
                                        t.slot_count * static_cast<int64_t>(sizeof(Tracking_Allocator_Entry)));
        }
        t.slots = nullptr;
        t.slot_count = 0;
        t.live_count = 0;
        runtime::destroy(t.bad_frees);
    }
    pthread_mutex_destroy(&t.lock);
}

void tracking_allocator_reset(Tracking_Allocator& t) {
    detail::Tracker_Lock guard(t);
    map_clear(t);
    runtime::clear(t.bad_frees);
    t.total_memory_allocated = 0;
    t.total_allocation_count = 0;
    t.total_memory_freed = 0;
    t.total_free_count = 0;
    t.peak_memory_allocated = 0;
    t.current_memory_allocated = 0;
}

Allocator tracking_allocator(Tracking_Allocator& t) { return {tracking_proc, &t}; }

int64_t tracking_allocator_live_count(Tracking_Allocator& t) {
    detail::Tracker_Lock guard(t);
    return t.live_count;
}

int64_t tracking_allocator_bad_free_count(Tracking_Allocator& t) {
    detail::Tracker_Lock guard(t);
    return t.bad_frees.len;
}

}  // namespace mem
