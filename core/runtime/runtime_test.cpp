#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/runtime/context.h"
#include "core/runtime/format.h"
#include "core/runtime/slice.h"
#include "core/runtime/temp_arena.h"
#include "core/runtime/time.h"
#include "core/runtime/writer.h"

namespace runtime {
namespace {

TEST(Format, ByteCounts) {
    struct Case {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0B"},
        {500, "500B"},
        {1023, "1023B"},
        {1024, "1.00KiB"},
        {1536, "1.50KiB"},
        {1048575, "1024.00KiB"},
        {1048576, "1.00MiB"},
        {std::numeric_limits<int64_t>::max(), "8.00EiB"},
        {-1536, "-1.50KiB"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt::format("{}", Byte_Count{c.bytes}), c.text) << c.bytes;
    // Width and fill come from the string formatter: "% 10M".
    EXPECT_EQ(fmt::format("<{:>10}>", Byte_Count{1536}), "<   1.50KiB>");
}

TEST(Format, Durations) {
    struct Case {
        int64_t ns;
        const char* text;
    } cases[] = {
        {0, "0s"},
        {999, "999ns"},
        {1500, "1.5\xC2\xB5s"},
        {1000, "1\xC2\xB5s"},
        {1234567, "1.234567ms"},
        {1500000000, "1.5s"},
        {60 * SECOND.nanoseconds, "1m0s"},
        {HOUR.nanoseconds + 2 * MINUTE.nanoseconds + 3500 * MILLISECOND.nanoseconds, "1h2m3.5s"},
        {-1500, "-1.5\xC2\xB5s"},
        {std::numeric_limits<int64_t>::min(), "-2562047h47m16.854775808s"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt::format("{}", Duration{c.ns}), c.text) << c.ns;
}

TEST(Format, AddressesAndErrors) {
    EXPECT_EQ(fmt::format("{}", Address{reinterpret_cast<void*>(uintptr_t{0xdeadBEEF})}), "DEADBEEF");
    EXPECT_EQ(fmt::format("{}", Allocator_Error::Out_Of_Memory), "Out_Of_Memory");
    EXPECT_EQ(fmt::format("{:<6}|", Allocator_Error::None), "None  |");
}

TEST(Time, UtcCalendar) {
    struct Case {
        int64_t seconds;
        int64_t year;
        int month, day, hour, minute, second;
    } cases[] = {
        {0, 1970, 1, 1, 0, 0, 0},
        {951782400, 2000, 2, 29, 0, 0, 0},
        {1796983322, 2026, 12, 11, 10, 2, 2},
        {-1, 1969, 12, 31, 23, 59, 59},
    };
    for (const Case& c : cases) {
        Civil_Time t = to_utc(Time{c.seconds * SECOND.nanoseconds + 7});
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_EQ(t.second, c.second);
        EXPECT_EQ(t.nanosecond, 7) << c.seconds;
    }
}

TEST(Context, GuardRestoresOnEveryPath) {
    const Allocator before = context().allocator;
    auto replace_and_throw = [] {
        Context c = context();
        c.allocator = nil_allocator();
        c.user_index = 42;
        Context_Guard guard(c);
        EXPECT_EQ(context().user_index, 42);
        throw 1;
    };
    EXPECT_THROW(replace_and_throw(), int);
    EXPECT_EQ(context().allocator.procedure, before.procedure);
    EXPECT_EQ(context().user_index, 0);
    {
        Context c = context();
        c.user_index = 7;
        Context_Guard guard(c);
        {
            Context inner = context();
            inner.user_index = 8;
            Context_Guard nested(inner);
            EXPECT_EQ(context().user_index, 8);
        }
        EXPECT_EQ(context().user_index, 7);
    }
    EXPECT_EQ(context().user_index, 0);
}

TEST(TempArena, ScopeReleasesBackToMark) {
    Arena& arena = thread_temp_arena();
    const int64_t start = arena.total_used;
    {
        Temp_Scope scope;
        Allocator_Result r = mem_alloc(temp_allocator(), 100);
        ASSERT_EQ(r.error, Allocator_Error::None);
        EXPECT_GE(arena.total_used, start + 100);
        {
            Temp_Scope inner;
            // Bigger than a block: gets a block of its own, freed by the scope.
            ASSERT_EQ(mem_alloc(temp_allocator(), 8 * 1024 * 1024).error, Allocator_Error::None);
        }
        EXPECT_LT(arena.total_used, start + 4096);
    }
    EXPECT_EQ(arena.total_used, start);
}

TEST(Containers, DynamicArrayGrowsAndKeepsOrder) {
    auto made = make_dynamic_array<int64_t>(2, heap_allocator());
    ASSERT_EQ(made.error, Allocator_Error::None);
    Dynamic_Array<int64_t> a = made.value;
    for (int64_t i = 0; i < 1000; ++i) ASSERT_EQ(append(a, i), Allocator_Error::None);
    ASSERT_EQ(a.len, 1000);
    for (int64_t i = 0; i < 1000; ++i) ASSERT_EQ(a[i], i);
    unordered_remove(a, 0);
    EXPECT_EQ(a[0], 999);
    EXPECT_EQ(pop(a), 998);
    ASSERT_EQ(shrink(a), Allocator_Error::None);
    EXPECT_EQ(a.cap, a.len);
    destroy(a);
    EXPECT_EQ(a.data, nullptr);
}

TEST(Writer, ByteBufferCollectsFormattedText) {
    Byte_Buffer b;
    ASSERT_EQ(byte_buffer_init(b, 4, heap_allocator()), Allocator_Error::None);
    Writer w = byte_buffer_writer(b);
    write_fmt(w, "{}-{:>4}|", "ab", 7);
    write_string(w, std::string(100, 'x'));
    EXPECT_EQ(byte_buffer_string(b).substr(0, 9), "ab-   7|x");
    EXPECT_EQ(byte_buffer_string(b).size(), 108u);
    byte_buffer_reset(b);
    EXPECT_TRUE(byte_buffer_string(b).empty());
    byte_buffer_destroy(b);
}

TEST(Strings, CloneIsIndependentCopy) {
    std::string src = "hello";
    auto c = clone_string(src, heap_allocator());
    ASSERT_EQ(c.error, Allocator_Error::None);
    src[0] = 'j';
    EXPECT_EQ(c.value, "hello");
    delete_string(c.value, heap_allocator());
}

TEST(Assertions, DefaultHandlerWritesLocationKindAndMessageThenTraps) {
    EXPECT_DEATH(ensure(false, "broken invariant"), R"(runtime_test\.cpp\([0-9]+:[0-9]+\) runtime assertion: broken invariant)");
    EXPECT_DEATH(ensuref(false, "Error allocating memory for thread pool: {}", Allocator_Error::Out_Of_Memory),
                 "Runtime assertion: Error allocating memory for thread pool: Out_Of_Memory");
}

}  // namespace
}  // namespace runtime
