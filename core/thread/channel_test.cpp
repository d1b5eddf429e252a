#include "core/thread/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using runtime::Allocator;
using runtime::Allocator_Error;
using runtime::Allocator_Mode;
using runtime::Allocator_Result;

struct Alloc_Counter {
    std::atomic<int64_t> allocs{0};
    std::atomic<int64_t> frees{0};
};

Allocator_Result counting_proc(void* data, Allocator_Mode mode, int64_t size, int64_t alignment, void* old,
                               int64_t old_size, runtime::Source_Code_Location loc) {
    auto& c = *static_cast<Alloc_Counter*>(data);
    if (mode == Allocator_Mode::Alloc || mode == Allocator_Mode::Alloc_Non_Zeroed) c.allocs += 1;
    if (mode == Allocator_Mode::Free) c.frees += 1;
    Allocator heap = runtime::heap_allocator();
    return heap.procedure(heap.data, mode, size, alignment, old, old_size, loc);
}

struct Event {
    int64_t producer;
    int64_t seq;
    char pad[40];  // larger than a pointer, to see whole values copied
};

TEST(Channel, ValuesComeOutInSendOrderAcrossWrapAround) {
    // (capacity, values sent before each drain): the ring wraps many times.
    struct Case {
        int64_t capacity;
        int batch;
    };
    for (Case c : {Case{1, 1}, Case{3, 2}, Case{16, 16}, Case{16, 5}, Case{7, 7}}) {
        Alloc_Counter counter;
        auto made = thread::channel_make<Event>(Allocator{counting_proc, &counter}, c.capacity);
        ASSERT_EQ(made.error, Allocator_Error::None);
        EXPECT_EQ(counter.allocs, 1) << "one allocation for header and ring";
        thread::Channel<Event>* ch = made.value;
        int64_t next_in = 0;
        int64_t next_out = 0;
        for (int round = 0; round < 20; round++) {
            for (int i = 0; i < c.batch; i++) {
                Event e{};
                e.seq = next_in++;
                e.pad[39] = static_cast<char>(e.seq);
                ASSERT_TRUE(thread::channel_send(ch, e));
            }
            Event out{};
            while (thread::channel_try_recv(ch, &out)) {
                EXPECT_EQ(out.seq, next_out) << "capacity " << c.capacity;
                EXPECT_EQ(out.pad[39], static_cast<char>(next_out));
                next_out++;
            }
        }
        EXPECT_EQ(next_out, next_in);
        thread::channel_destroy(ch);
        EXPECT_EQ(counter.frees, 1);
    }
}

TEST(Channel, TryReceiveOnEmptyLeavesTheOutputAlone) {
    auto made = thread::channel_make<int64_t>(runtime::heap_allocator());
    ASSERT_EQ(made.error, Allocator_Error::None);
    int64_t out = 42;
    EXPECT_FALSE(thread::channel_try_recv(made.value, &out));
    EXPECT_EQ(out, 42);
    thread::channel_destroy(made.value);
}

TEST(Channel, CreationErrorsAreReported) {
    EXPECT_EQ(thread::channel_make<int>(runtime::heap_allocator(), 0).error, Allocator_Error::Invalid_Argument);
    auto failed = thread::channel_make<int>(runtime::nil_allocator());
    EXPECT_EQ(failed.error, Allocator_Error::Out_Of_Memory);
    EXPECT_EQ(failed.value, nullptr);
}

TEST(Channel_Concurrency, SeventeenthSendWaitsForAReceive) {
    auto made = thread::channel_make<int64_t>(runtime::heap_allocator());
    ASSERT_EQ(made.error, Allocator_Error::None);
    thread::Channel<int64_t>* ch = made.value;
    std::atomic<int64_t> sent{0};
    std::thread sender([&] {
        for (int64_t i = 1; i <= 17; i++) {
            thread::channel_send(ch, i);
            sent.store(i);
        }
    });
    while (sent.load() < 16) std::this_thread::yield();
    // The sender is now at its 17th value with 16 unread; it must stay there.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sent.load(), 16) << "the 17th send returned while the channel was full";
    int64_t v = 0;
    ASSERT_TRUE(thread::channel_try_recv(ch, &v));
    EXPECT_EQ(v, 1);
    sender.join();
    EXPECT_EQ(sent.load(), 17);
    for (int64_t want = 2; want <= 17; want++) {
        ASSERT_TRUE(thread::channel_try_recv(ch, &v));
        EXPECT_EQ(v, want);
    }
    EXPECT_FALSE(thread::channel_try_recv(ch, &v));
    thread::channel_destroy(ch);
}

TEST(Channel_Concurrency, ManySendersKeepTheirOwnOrder) {
    auto made = thread::channel_make<Event>(runtime::heap_allocator(), 16);
    ASSERT_EQ(made.error, Allocator_Error::None);
    thread::Channel<Event>* ch = made.value;
    constexpr int SENDERS = 4;
    constexpr int64_t PER_SENDER = 5000;
    std::vector<std::thread> senders;
    for (int k = 0; k < SENDERS; k++) {
        senders.emplace_back([ch, k] {
            for (int64_t i = 0; i < PER_SENDER; i++) {
                Event e{};
                e.producer = k;
                e.seq = i;
                thread::channel_send(ch, e);
            }
        });
    }
    int64_t next[SENDERS] = {};
    int64_t received = 0;
    while (received < SENDERS * PER_SENDER) {
        Event e{};
        if (!thread::channel_try_recv(ch, &e)) continue;
        ASSERT_GE(e.producer, 0);
        ASSERT_LT(e.producer, SENDERS);
        ASSERT_EQ(e.seq, next[e.producer]) << "sender " << e.producer;
        next[e.producer]++;
        received++;
    }
    for (auto& s : senders) s.join();
    Event e{};
    EXPECT_FALSE(thread::channel_try_recv(ch, &e));
    thread::channel_destroy(ch);
}

}  // namespace
