#include "core/mem/rollback_stack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using runtime::Allocator;
using runtime::Allocator_Error;
using runtime::Allocator_Mode;
using runtime::Allocator_Result;

// Forwards to the heap and counts the blocks the stack holds.
struct Block_Counter {
    int64_t live = 0;
    int64_t allocs = 0;
    int64_t last_size = 0;
};

Allocator_Result counting_proc(void* data, Allocator_Mode mode, int64_t size, int64_t alignment, void* old,
                               int64_t old_size, runtime::Source_Code_Location loc) {
    auto& c = *static_cast<Block_Counter*>(data);
    Allocator heap = runtime::heap_allocator();
    Allocator_Result r = heap.procedure(heap.data, mode, size, alignment, old, old_size, loc);
    if ((mode == Allocator_Mode::Alloc || mode == Allocator_Mode::Alloc_Non_Zeroed) && r.memory != nullptr) {
        c.live += 1;
        c.allocs += 1;
        c.last_size = size;
    }
    if (mode == Allocator_Mode::Free && old != nullptr) c.live -= 1;
    return r;
}

struct Stack_Fixture : ::testing::Test {
    Block_Counter blocks;
    mem::Rollback_Stack stack;
    Allocator a{};

    void init(int64_t block_size) {
        ASSERT_EQ(mem::rollback_stack_init(stack, block_size, Allocator{counting_proc, &blocks}), Allocator_Error::None);
        a = mem::rollback_stack_allocator(stack);
    }
    void TearDown() override {
        mem::rollback_stack_destroy(stack);
        EXPECT_EQ(blocks.live, 0) << "destroy must release every block";
    }
    char* alloc(int64_t size, int64_t alignment = runtime::DEFAULT_ALIGNMENT) {
        Allocator_Result r = runtime::mem_alloc(a, size, alignment);
        EXPECT_EQ(r.error, Allocator_Error::None);
        EXPECT_NE(r.memory, nullptr);
        return static_cast<char*>(r.memory);
    }
};

TEST_F(Stack_Fixture, FirstBlockAtInitLaterBlocksOnDemandFreeAllKeepsFirst) {
    init(1024);
    EXPECT_EQ(blocks.live, 1) << "the first block is made at init";
    char* p = alloc(600);
    EXPECT_EQ(blocks.live, 1);
    char* q = alloc(600);
    EXPECT_EQ(blocks.live, 2) << "a second block when the first is full";
    std::memset(p, 0xAB, 600);
    std::memset(q, 0xCD, 600);

    EXPECT_EQ(runtime::mem_free_all(a), Allocator_Error::None);
    EXPECT_EQ(blocks.live, 1) << "free-all keeps the first block only";
    EXPECT_EQ(alloc(600), p) << "and empties it";

    EXPECT_EQ(runtime::mem_free_all(a), Allocator_Error::None);
    EXPECT_EQ(blocks.live, 1);
    const int64_t made = blocks.allocs;
    EXPECT_EQ(alloc(900), p) << "the kept block is reused without a new block";
    EXPECT_EQ(blocks.allocs, made);
    EXPECT_NE(runtime::query_features(a) & runtime::mode_bit(Allocator_Mode::Free_All), 0u);
}

TEST_F(Stack_Fixture, OversizedAllocationGetsABlockOfItsOwn) {
    init(1024);
    char* small = alloc(100);
    char* big = alloc(5000);
    EXPECT_EQ(blocks.live, 2);
    EXPECT_GE(blocks.last_size, 5000);
    std::memset(big, 1, 5000);
    EXPECT_EQ(runtime::mem_free(a, big), Allocator_Error::None);
    EXPECT_EQ(blocks.live, 1) << "the emptied oversized block goes back";
    char* next = alloc(100);
    EXPECT_GT(next, small);
    EXPECT_LT(next, small + 1024) << "small allocations continue in the first block";
}

TEST_F(Stack_Fixture, FreesInAnyOrderAreAcceptedAndReclaimedWhenTheTopIsFree) {
    init(4096);
    char* x = alloc(64);
    char* y = alloc(64);
    char* z = alloc(64);
    EXPECT_EQ(runtime::mem_free(a, x), Allocator_Error::None) << "free of an older allocation is accepted";
    EXPECT_EQ(runtime::mem_free(a, y), Allocator_Error::None);
    char* w = alloc(64);
    EXPECT_GT(w, z) << "space below a live allocation is not reused";
    EXPECT_EQ(runtime::mem_free(a, w), Allocator_Error::None);
    EXPECT_EQ(runtime::mem_free(a, z), Allocator_Error::None);
    EXPECT_EQ(alloc(64), x) << "freeing the top rolls back over everything already freed";
}

TEST_F(Stack_Fixture, FreeInAnOlderBlockIsReclaimedWhenNewerBlocksEmpty) {
    init(256);
    char* x = alloc(128);
    char* y = alloc(200);  // does not fit behind x: second block
    EXPECT_EQ(blocks.live, 2);
    EXPECT_EQ(runtime::mem_free(a, x), Allocator_Error::None) << "free in a block that is not the newest";
    EXPECT_EQ(blocks.live, 2);
    EXPECT_EQ(runtime::mem_free(a, y), Allocator_Error::None);
    EXPECT_EQ(blocks.live, 1);
    EXPECT_EQ(alloc(128), x);
}

TEST_F(Stack_Fixture, InvalidAndDoubleFreesAreRefused) {
    init(1024);
    char* p = alloc(32);
    alloc(32);
    int local = 0;
    EXPECT_EQ(runtime::mem_free(a, &local), Allocator_Error::Invalid_Pointer);
    EXPECT_EQ(runtime::mem_free(a, p), Allocator_Error::None);
    EXPECT_EQ(runtime::mem_free(a, p), Allocator_Error::Invalid_Pointer);
    EXPECT_EQ(runtime::mem_free(a, nullptr), Allocator_Error::None);
}

TEST_F(Stack_Fixture, ResizeGrowsTheNewestInPlaceAndMovesOthers) {
    init(1024);
    auto* p = alloc(16);
    std::memset(p, 7, 16);
    Allocator_Result r = runtime::mem_resize(a, p, 16, 64);
    ASSERT_EQ(r.error, Allocator_Error::None);
    EXPECT_EQ(r.memory, p) << "the newest allocation grows where it is";
    for (int i = 0; i < 16; i++) EXPECT_EQ(p[i], 7);
    for (int i = 16; i < 64; i++) EXPECT_EQ(p[i], 0) << "grown bytes are zeroed";

    char* q = alloc(8);
    r = runtime::mem_resize(a, p, 64, 128);
    ASSERT_EQ(r.error, Allocator_Error::None);
    auto* moved = static_cast<char*>(r.memory);
    EXPECT_GT(moved, q) << "an older allocation moves to the top";
    for (int i = 0; i < 16; i++) EXPECT_EQ(moved[i], 7);

    r = runtime::mem_resize(a, moved, 128, 4000);  // beyond the block: copied into a new one
    ASSERT_EQ(r.error, Allocator_Error::None);
    EXPECT_EQ(static_cast<char*>(r.memory)[0], 7);
}

TEST_F(Stack_Fixture, AlignmentsAreHonoured) {
    init(4096);
    const int64_t alignments[] = {1, 2, 8, 16, 32, 64, 256};
    for (int64_t al : alignments) {
        alloc(3);  // knock the fill level off any boundary
        char* p = alloc(10, al);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(al), 0u) << "alignment " << al;
    }
    EXPECT_EQ(runtime::mem_alloc(a, 8, 3).error, Allocator_Error::Invalid_Argument);
}

TEST_F(Stack_Fixture, SmallestBlockSizeStillServesLargerAllocations) {
    init(16);
    char* p = alloc(100);
    std::memset(p, 3, 100);
    EXPECT_EQ(runtime::mem_free(a, p), Allocator_Error::None);
}

TEST(Rollback_Stack, FirstBlockFailureIsReported) {
    mem::Rollback_Stack stack;
    EXPECT_EQ(mem::rollback_stack_init(stack, 1024, runtime::nil_allocator()), Allocator_Error::Out_Of_Memory);
    EXPECT_EQ(runtime::mem_alloc(mem::rollback_stack_allocator(stack), 8).error, Allocator_Error::Out_Of_Memory);
    mem::rollback_stack_destroy(stack);
}

TEST(Rollback_Stack_Death, BlockSizeBelowSixteenStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    mem::Rollback_Stack stack;
    EXPECT_DEATH(mem::rollback_stack_init(stack, 15, runtime::heap_allocator()),
                 "Rollback Stack Allocator block size is too small\\.");
}

}  // namespace
