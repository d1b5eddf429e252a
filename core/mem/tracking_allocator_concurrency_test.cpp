#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/mem/tracking_allocator.h"

namespace {

using runtime::Allocator;

TEST(Tracking_Allocator_Concurrency, ThreadsShareOneTrackerConsistently) {
    mem::Tracking_Allocator t;
    mem::tracking_allocator_init(t, runtime::heap_allocator(), runtime::heap_allocator());
    Allocator a = mem::tracking_allocator(t);
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 2000;
    std::vector<std::thread> threads;
    for (int k = 0; k < THREADS; k++) {
        threads.emplace_back([a, k] {
            std::vector<void*> mine;
            for (int i = 0; i < ROUNDS; i++) {
                mine.push_back(runtime::mem_alloc(a, 8 + k).memory);
                if (i % 3 == 2) {
                    runtime::mem_free(a, mine.back());
                    mine.pop_back();
                }
            }
            for (void* p : mine) runtime::mem_free(a, p);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(mem::tracking_allocator_live_count(t), 0);
    EXPECT_EQ(mem::tracking_allocator_bad_free_count(t), 0);
    EXPECT_EQ(t.total_allocation_count, THREADS * ROUNDS);
    EXPECT_EQ(t.total_free_count, THREADS * ROUNDS);
    EXPECT_EQ(t.total_memory_allocated, t.total_memory_freed);
    EXPECT_EQ(t.current_memory_allocated, 0);
    mem::tracking_allocator_destroy(t);
}

}  // namespace
