// Lines for standard error go straight to the descriptor, or to the sink while
// one is installed; every line arrives once and whole, whichever thread writes
// it and however often the sink changes meanwhile.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime/stderr_lines.h"

namespace runtime {
namespace {

/// Sends descriptor 2 into a pipe for its lifetime and collects what arrives.
class Captured_Stderr {
public:
    Captured_Stderr() {
        if (pipe(fds_) != 0) ADD_FAILURE() << "pipe";
        saved_ = dup(2);
        dup2(fds_[1], 2);
        close(fds_[1]);
        reader_ = std::thread([this] {
            char buf[4096];
            ssize_t n;
            while ((n = read(fds_[0], buf, sizeof buf)) > 0) text_.append(buf, static_cast<size_t>(n));
        });
    }
    /// Puts descriptor 2 back and returns everything written meanwhile.
    std::string finish() {
        dup2(saved_, 2);
        close(saved_);
        reader_.join();
        close(fds_[0]);
        return text_;
    }

private:
    int fds_[2] = {-1, -1};
    int saved_ = -1;
    std::thread reader_;
    std::string text_;
};

/// A sink that keeps what it is given (one call at a time, as promised).
struct Collected {
    std::string text;
    int calls = 0;
};

void collect(void* data, std::string_view line) {
    auto* c = static_cast<Collected*>(data);
    c->text.append(line);
    c->calls += 1;
}

TEST(StderrLines, StraightOutWithoutASinkAndToTheSinkWhileOneIsInstalled) {
    Captured_Stderr captured;
    write_stderr_line("first, straight out\n");
    Collected sink;
    const Stderr_Line_Sink none = set_stderr_line_sink({collect, &sink});
    EXPECT_EQ(none.procedure, nullptr);
    write_stderr_line("second, to the sink\n");
    const Stderr_Line_Sink replaced = set_stderr_line_sink(none);
    EXPECT_EQ(replaced.procedure, collect);
    EXPECT_EQ(replaced.data, &sink);
    write_stderr_line("third, straight out again\n");
    EXPECT_EQ(captured.finish(), "first, straight out\nthird, straight out again\n");
    EXPECT_EQ(sink.text, "second, to the sink\n");
    EXPECT_EQ(sink.calls, 1);
}

TEST(StderrLines, EveryLineArrivesOnceAndWholeWhileTheSinkChanges) {
    constexpr int THREADS = 4;
    constexpr int LINES = 2000;
    Captured_Stderr captured;
    Collected sink;
    std::atomic<int> running{THREADS};
    std::vector<std::thread> writers;
    for (int w = 0; w < THREADS; w++) {
        writers.emplace_back([w, &running] {
            for (int i = 0; i < LINES; i++) {
                write_stderr_line("writer " + std::to_string(w) + " line " + std::to_string(i) + " ends here\n");
            }
            running.fetch_sub(1);
        });
    }
    // Install and remove the sink over and over while the writers run.
    while (running.load() > 0) {
        set_stderr_line_sink({collect, &sink});
        std::this_thread::yield();
        set_stderr_line_sink({});
    }
    for (std::thread& t : writers) t.join();
    const std::string straight = captured.finish();

    // Each line is whole in one of the two places, and the per-writer order holds in each.
    for (const std::string* text : {&straight, static_cast<const std::string*>(&sink.text)}) {
        size_t at = 0;
        std::vector<int> last(THREADS, -1);
        while (at < text->size()) {
            const size_t end = text->find('\n', at);
            ASSERT_NE(end, std::string::npos);
            int w = -1;
            int i = -1;
            char tail[16] = {};
            ASSERT_EQ(std::sscanf(text->substr(at, end - at).c_str(), "writer %d line %d %15[a-z ]", &w, &i, tail), 3)
                << text->substr(at, end - at);
            EXPECT_STREQ(tail, "ends here");
            ASSERT_TRUE(w >= 0 && w < THREADS);
            EXPECT_GT(i, last[static_cast<size_t>(w)]);
            last[static_cast<size_t>(w)] = i;
            at = end + 1;
        }
    }
    const auto lines_in = [](const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); };
    EXPECT_EQ(lines_in(straight) + lines_in(sink.text), THREADS * LINES);
    EXPECT_EQ(sink.calls, lines_in(sink.text));
}

}  // namespace
}  // namespace runtime
