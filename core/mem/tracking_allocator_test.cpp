#include "core/mem/tracking_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "core/mem/rollback_stack.h"

namespace {

using runtime::Allocator;
using runtime::Allocator_Error;
using runtime::Allocator_Mode;
using runtime::Allocator_Result;

// Heap forwarding that counts what reaches it, to see what the tracker forwards.
struct Backing_Counter {
    int64_t allocs = 0;
    int64_t frees = 0;
    int64_t free_alls = 0;
};

Allocator_Result counting_proc(void* data, Allocator_Mode mode, int64_t size, int64_t alignment, void* old,
                               int64_t old_size, runtime::Source_Code_Location loc) {
    auto& c = *static_cast<Backing_Counter*>(data);
    if (mode == Allocator_Mode::Alloc || mode == Allocator_Mode::Alloc_Non_Zeroed) c.allocs += 1;
    if (mode == Allocator_Mode::Free) c.frees += 1;
    if (mode == Allocator_Mode::Free_All) c.free_alls += 1;
    Allocator heap = runtime::heap_allocator();
    return heap.procedure(heap.data, mode, size, alignment, old, old_size, loc);
}

struct Counters {
    int64_t total_allocated, allocation_count, total_freed, free_count, peak, current;
    friend bool operator==(const Counters&, const Counters&) = default;
};

Counters counters_of(const mem::Tracking_Allocator& t) {
    return {t.total_memory_allocated, t.total_allocation_count, t.total_memory_freed,
            t.total_free_count,       t.peak_memory_allocated,  t.current_memory_allocated};
}

std::ostream& operator<<(std::ostream& os, const Counters& c) {
    return os << "{alloc " << c.total_allocated << " in " << c.allocation_count << ", freed " << c.total_freed << " in "
              << c.free_count << ", peak " << c.peak << ", current " << c.current << "}";
}

struct Tracker_Fixture : ::testing::Test {
    Backing_Counter backing;
    mem::Tracking_Allocator t;
    Allocator a{};
    void SetUp() override {
        mem::tracking_allocator_init(t, Allocator{counting_proc, &backing}, runtime::heap_allocator());
        a = mem::tracking_allocator(t);
    }
    void TearDown() override { mem::tracking_allocator_destroy(t); }
};

enum class Op { Alloc, Free, Resize };

// One call through the tracker on slot `slot` (Alloc and Resize take `size`).
struct Step {
    Op op;
    int slot;
    int64_t size;
};

struct Counter_Case {
    const char* name;
    std::vector<Step> steps;
    Counters expected;
    int64_t live;
};

TEST_F(Tracker_Fixture, CountersFollowAllocationsFreesAndResizes) {
    const Counter_Case cases[] = {
        {"one alloc", {{Op::Alloc, 0, 100}}, {100, 1, 0, 0, 100, 100}, 1},
        {"alloc and free", {{Op::Alloc, 0, 100}, {Op::Free, 0, 0}}, {100, 1, 100, 1, 100, 0}, 0},
        {"peak is the high-water mark",
         {{Op::Alloc, 0, 100}, {Op::Alloc, 1, 50}, {Op::Free, 0, 0}, {Op::Alloc, 2, 20}},
         {170, 3, 100, 1, 150, 70},
         2},
        {"resize counts a free and an alloc", {{Op::Alloc, 0, 10}, {Op::Resize, 0, 30}}, {40, 2, 10, 1, 30, 30}, 1},
        {"resize to zero frees", {{Op::Alloc, 0, 10}, {Op::Resize, 0, 0}}, {10, 1, 10, 1, 10, 0}, 0},
        {"resize of nothing allocates", {{Op::Resize, 0, 24}}, {24, 1, 0, 0, 24, 24}, 1},
    };
    for (const Counter_Case& c : cases) {
        void* slots[4] = {};
        int64_t sizes[4] = {};
        for (const Step& s : c.steps) {
            switch (s.op) {
                case Op::Alloc:
                    slots[s.slot] = runtime::mem_alloc(a, s.size).memory;
                    sizes[s.slot] = s.size;
                    break;
                case Op::Free:
                    EXPECT_EQ(runtime::mem_free(a, slots[s.slot]), Allocator_Error::None) << c.name;
                    slots[s.slot] = nullptr;
                    break;
                case Op::Resize: {
                    Allocator_Result r = runtime::mem_resize(a, slots[s.slot], sizes[s.slot], s.size);
                    EXPECT_EQ(r.error, Allocator_Error::None) << c.name;
                    slots[s.slot] = r.memory;
                    sizes[s.slot] = s.size;
                    break;
                }
            }
        }
        EXPECT_EQ(counters_of(t), c.expected) << c.name;
        EXPECT_EQ(mem::tracking_allocator_live_count(t), c.live) << c.name;
        EXPECT_EQ(mem::tracking_allocator_bad_free_count(t), 0) << c.name;
        for (void* p : slots) runtime::mem_free(a, p);
        mem::tracking_allocator_reset(t);
        EXPECT_EQ(counters_of(t), (Counters{0, 0, 0, 0, 0, 0})) << "reset clears the counters";
        EXPECT_EQ(mem::tracking_allocator_live_count(t), 0);
    }
}

TEST_F(Tracker_Fixture, LiveEntriesCarryTheCallersLocation) {
    const int line = __LINE__ + 1;
    void* p = runtime::mem_alloc(a, 48, 32).memory;
    void* q = runtime::mem_alloc_non_zeroed(a, 8).memory;
    int seen = 0;
    mem::for_each_live_allocation(t, [&](const mem::Tracking_Allocator_Entry& e) {
        seen += 1;
        if (e.memory == p) {
            EXPECT_EQ(e.size, 48);
            EXPECT_EQ(e.alignment, 32);
            EXPECT_EQ(e.mode, Allocator_Mode::Alloc);
            EXPECT_EQ(e.error, Allocator_Error::None);
            EXPECT_EQ(e.location.line, line);
            EXPECT_NE(std::strstr(e.location.file_path, "tracking_allocator_test.cpp"), nullptr);
        } else {
            EXPECT_EQ(e.memory, q);
            EXPECT_EQ(e.mode, Allocator_Mode::Alloc_Non_Zeroed);
            EXPECT_EQ(e.location.line, line + 1);
        }
    });
    EXPECT_EQ(seen, 2);
    runtime::mem_free(a, p);
    runtime::mem_free(a, q);
}

TEST_F(Tracker_Fixture, BadFreesAreRecordedAndNotForwarded) {
    void* own = runtime::mem_alloc(a, 16).memory;
    int foreign = 0;
    const int line = __LINE__ + 1;
    EXPECT_EQ(runtime::mem_free(a, &foreign), Allocator_Error::None);
    EXPECT_EQ(backing.frees, 0) << "a bad free is not forwarded";
    EXPECT_EQ(runtime::mem_free(a, own), Allocator_Error::None);
    EXPECT_EQ(backing.frees, 1);
    EXPECT_EQ(runtime::mem_free(a, own), Allocator_Error::None);  // double free
    EXPECT_EQ(backing.frees, 1) << "a double free is not forwarded";
    EXPECT_EQ(runtime::mem_free(a, nullptr), Allocator_Error::None);

    std::vector<mem::Tracking_Allocator_Bad_Free_Entry> bad;
    mem::for_each_bad_free(t, [&](const mem::Tracking_Allocator_Bad_Free_Entry& e) { bad.push_back(e); });
    ASSERT_EQ(bad.size(), 2u) << "freeing nullptr is not a bad free";
    EXPECT_EQ(bad[0].memory, &foreign);
    EXPECT_EQ(bad[0].location.line, line);
    EXPECT_EQ(bad[1].memory, own);
    EXPECT_EQ(t.total_free_count, 1) << "bad frees do not count as frees";

    // Resizing memory it never handed out is refused rather than forwarded.
    EXPECT_EQ(runtime::mem_resize(a, &foreign, 4, 8).error, Allocator_Error::Invalid_Pointer);

    mem::tracking_allocator_reset(t);
    EXPECT_EQ(mem::tracking_allocator_bad_free_count(t), 0);
    EXPECT_EQ(mem::tracking_allocator_live_count(t), 0);
}

TEST_F(Tracker_Fixture, ManyAllocationsFreedInShuffledOrderLeaveAnEmptyMap) {
    std::vector<void*> ptrs;
    for (int i = 0; i < 5000; i++) ptrs.push_back(runtime::mem_alloc(a, 1 + i % 97).memory);
    EXPECT_EQ(mem::tracking_allocator_live_count(t), 5000);
    std::shuffle(ptrs.begin(), ptrs.end(), std::mt19937(12345));
    for (size_t i = 0; i < ptrs.size(); i++) {
        ASSERT_EQ(runtime::mem_free(a, ptrs[i]), Allocator_Error::None);
        if (i % 1000 == 0) {
            EXPECT_EQ(mem::tracking_allocator_live_count(t), static_cast<int64_t>(ptrs.size() - i - 1));
        }
    }
    EXPECT_EQ(mem::tracking_allocator_live_count(t), 0);
    EXPECT_EQ(mem::tracking_allocator_bad_free_count(t), 0) << "every live address must still be found";
    EXPECT_EQ(backing.frees, 5000);
    EXPECT_EQ(t.current_memory_allocated, 0);
}

TEST(Tracking_Allocator, FreeAllClearsTheMapOnlyWhenTheBackingSupportsIt) {
    struct Case {
        const char* name;
        bool use_stack;
        int64_t live_after;
    };
    for (const Case& c : {Case{"rollback stack", true, 0}, Case{"heap", false, 2}}) {
        mem::Rollback_Stack stack;
        ASSERT_EQ(mem::rollback_stack_init(stack, 4096, runtime::heap_allocator()), Allocator_Error::None);
        Backing_Counter heap_counter;
        Allocator backing = c.use_stack ? mem::rollback_stack_allocator(stack) : Allocator{counting_proc, &heap_counter};
        mem::Tracking_Allocator t;
        mem::tracking_allocator_init(t, backing, runtime::heap_allocator());
        Allocator a = mem::tracking_allocator(t);
        void* p = runtime::mem_alloc(a, 100).memory;
        void* q = runtime::mem_alloc(a, 200).memory;
        runtime::mem_free_all(a);
        EXPECT_EQ(mem::tracking_allocator_live_count(t), c.live_after) << c.name;
        EXPECT_EQ(t.current_memory_allocated, c.live_after == 0 ? 0 : 300) << c.name;
        EXPECT_EQ(t.total_memory_allocated, 300) << c.name << ": totals stay";
        if (!c.use_stack) {
            EXPECT_EQ(heap_counter.free_alls, 1) << "free-all is forwarded";
            runtime::mem_free(a, p);
            runtime::mem_free(a, q);
        } else {
            EXPECT_EQ(runtime::mem_alloc(a, 100).memory, p) << "the stack really rolled back";
        }
        mem::tracking_allocator_destroy(t);
        mem::rollback_stack_destroy(stack);
    }
}

}  // namespace
