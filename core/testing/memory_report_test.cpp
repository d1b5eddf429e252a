#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "core/mem/tracking_allocator.h"
#include "core/runtime/allocator.h"
#include "core/runtime/format.h"
#include "core/runtime/writer.h"
#include "core/testing/memory_report.h"

namespace testing {
namespace {

std::string report_of(mem::Tracking_Allocator& t, std::string_view pkg, std::string_view test) {
    runtime::Byte_Buffer b{};
    runtime::byte_buffer_init(b, 0, runtime::heap_allocator());
    write_memory_report(runtime::byte_buffer_writer(b), t, pkg, test);
    std::string s(runtime::byte_buffer_string(b));
    runtime::byte_buffer_destroy(b);
    return s;
}

int leak_line = 0;
std::vector<void*> leaky_procedure(runtime::Allocator a) {
    leak_line = __LINE__ + 1;
    void* p[] = {runtime::mem_alloc(a, 100).memory, runtime::mem_alloc(a, 2000).memory, runtime::mem_alloc(a, 3).memory};
    runtime::mem_free(a, runtime::mem_alloc(a, 50).memory);
    return {p[0], p[1], p[2]};
}

int bad_free_line = 0;
void freeing_procedure(runtime::Allocator a, void* foreign) {
    bad_free_line = __LINE__ + 1;
    runtime::mem_free(a, foreign);
}

TEST(MemoryReport, CountersAndOneLinePerLeak) {
    mem::Tracking_Allocator t{};
    mem::tracking_allocator_init(t, runtime::heap_allocator(), runtime::heap_allocator());
    const runtime::Allocator a = mem::tracking_allocator(t);
    const std::vector<void*> leaks = leaky_procedure(a);

    const std::string text = report_of(t, "pkg", "test_leaks");
    // 2153 bytes in all, 2103 still in use, one free of four allocations.
    const std::string head = "<   2.05KiB/   2.10KiB> <   2.10KiB> (    1/    4) :: pkg.test_leaks";
    ASSERT_EQ(text.substr(0, head.size()), head);

    std::vector<std::string> lines;
    for (size_t at = head.size(); at < text.size();) {
        ASSERT_EQ(text.substr(at, 9), "\n        ");
        size_t next = text.find('\n', at + 1);
        if (next == std::string::npos) next = text.size();
        lines.push_back(text.substr(at + 1, next - at - 1));
        at = next;
    }
    const int64_t sizes[] = {100, 2000, 3};
    std::vector<std::string> want;
    for (size_t i = 0; i < leaks.size(); i++) {
        want.push_back(fmt::format("        +++ leak {:>10} @ {} [memory_report_test.cpp:{}:leaky_procedure()]",
                                   runtime::Byte_Count{sizes[i]}, runtime::Address{leaks[i]}, leak_line));
    }
    // Leaks come in the tracker's map order, which is not the order of allocation.
    std::sort(lines.begin(), lines.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(lines, want);
    // The sizes, right-aligned in ten columns.
    for (const char* prefix : {"        +++ leak       100B @ ", "        +++ leak    1.95KiB @ ",
                               "        +++ leak         3B @ "}) {
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }),
                  1)
            << prefix;
    }

    for (void* p : leaks) runtime::mem_free(a, p);
    mem::tracking_allocator_destroy(t);
}

TEST(MemoryReport, BadFreeLine) {
    mem::Tracking_Allocator t{};
    mem::tracking_allocator_init(t, runtime::heap_allocator(), runtime::heap_allocator());
    void* foreign = runtime::mem_alloc(runtime::heap_allocator(), 8).memory;
    freeing_procedure(mem::tracking_allocator(t), foreign);

    const std::string text = report_of(t, "p", "t");
    const std::regex head(R"(^< +0B/ +0B> < +0B> \( +\d+/ +0\) :: p\.t)");
    EXPECT_TRUE(std::regex_search(text, head)) << text;
    const std::string bad = fmt::format("\n        +++ bad free        @ {} [memory_report_test.cpp:{}:freeing_procedure()]",
                                        runtime::Address{foreign}, bad_free_line);
    ASSERT_GE(text.size(), bad.size());
    EXPECT_EQ(text.substr(text.size() - bad.size()), bad);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);

    runtime::mem_free(runtime::heap_allocator(), foreign);
    mem::tracking_allocator_destroy(t);
}

}  // namespace
}  // namespace testing
