// The runner's set-up stops the process when an allocation fails, and each
// allocation names itself: the message tells which one ran out.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/runtime/allocator.h"
#include "core/runtime/context.h"
#include "core/testing/runner.h"

namespace testing {
namespace {

/// Requests that take memory so far; the one numbered `fail_at` fails.
int64_t requests_seen = 0;
int64_t fail_at = 0;

runtime::Allocator_Result failing_proc(void*, runtime::Allocator_Mode mode, int64_t size, int64_t alignment,
                                       void* old_memory, int64_t old_size, runtime::Source_Code_Location location) {
    using M = runtime::Allocator_Mode;
    if (mode == M::Alloc || mode == M::Alloc_Non_Zeroed || mode == M::Resize || mode == M::Resize_Non_Zeroed) {
        requests_seen += 1;
        if (requests_seen == fail_at) return {nullptr, 0, runtime::Allocator_Error::Out_Of_Memory};
    }
    const runtime::Allocator heap = runtime::heap_allocator();
    return heap.procedure(heap.data, mode, size, alignment, old_memory, old_size, location);
}

void passes(Test_Context*) {}

/// Runs a two-test table in a child whose context allocator fails its request
/// number `n`; returns what the child wrote to standard error.
std::string stderr_of_run_failing_at(int64_t n) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) dup2(null_fd, 1);  // the frames are not looked at
        alarm(20);
        fail_at = n;
        static Test_Entry table[2] = {{"pkg", "a", passes}, {"pkg", "b", passes}};
        runtime::Context c = runtime::context();
        c.allocator = {failing_proc, nullptr};
        runtime::Context_Guard guard(c);
        testing::runner({table, 2});
        _exit(0);
    }
    close(fds[1]);
    std::string err;
    char buf[4096];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0) err.append(buf, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return err;
}

TEST(RunnerSetUp, EveryAllocationStopsWithItsOwnMessage) {
    // With two tests there are two slots, so the per-slot items #0 and #1.
    const std::vector<std::string> expected = {
        "test runner state",    "thread pool",          "update channels",     "update channel #0",   "update channel #1",
        "test report",          "task data slots",     "task allocators",     "memory trackers",
        "owed task clean-ups",  "task allocator #0",   "task allocator #1",   "task timeouts",
        "failed test reasons",  "log message queue",   "sorted failed test reasons",
        "standard error line queue",
    };
    const std::regex stop(R"(runner\.cpp\(\d+:\d+\) Runtime assertion: Error allocating memory for ([^:]+): Out_Of_Memory\n)");
    std::map<std::string, std::vector<int64_t>> failing_requests;  // message -> the requests that gave it
    for (int64_t n = 1; n <= 60; n++) {
        const std::string err = stderr_of_run_failing_at(n);
        std::smatch m;
        if (std::regex_search(err, m, stop)) failing_requests[m[1].str()].push_back(n);
    }
    for (const std::string& what : expected) {
        const auto found = failing_requests.find(what);
        ASSERT_NE(found, failing_requests.end()) << what;
        // One request per message: two allocations sharing a message would show
        // as one message for two request numbers. The report is made by one
        // call that reports whichever of its allocations failed.
        if (what != "test report") {
            EXPECT_EQ(found->second.size(), 1u) << what;
        }
    }
    EXPECT_EQ(failing_requests.size(), expected.size());
}

}  // namespace
}  // namespace testing
