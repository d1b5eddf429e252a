// Two parses on two threads write their diagnostics to the same standard
// error: every line must arrive whole.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/parser.h"

namespace vesk_parser {
namespace {

// Parses `src` as `path` with the default hooks; returns the errors reported.
int64_t parse_on_this_thread(const std::string& path, const std::string& src) {
    runtime::Arena arena;
    runtime::arena_init(arena, runtime::heap_allocator(), 64 * 1024);
    int64_t errors = 0;
    {
        runtime::Context ctx = runtime::context();
        ctx.allocator = runtime::arena_allocator(arena);
        runtime::Context_Guard guard(ctx);
        auto* file = vesk_ast::new_from_positions<vesk_ast::File>({}, {});
        file->fullpath = path;
        file->src = src;
        Parse_State p = default_parser({Parse_Option::Relaxed_Semicolons});
        EXPECT_TRUE(parse_file(p, file));
        errors = p.parse_error_count + p.scanner.scan_error_count;
    }
    runtime::arena_destroy(arena);
    runtime::destroy_thread_temp_arena();
    return errors;
}

TEST(Diagnostics_Concurrency, LinesOfParallelParsesDoNotInterleave) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int saved = dup(2);
    dup2(fds[1], 2);
    close(fds[1]);

    std::string captured;
    std::thread reader([&] {
        char buf[65536];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) captured.append(buf, static_cast<size_t>(n));
    });

    // Long names make long lines, which three separate writes would split.
    const std::string one = "/first/" + std::string(300, 'a') + ".vesk";
    const std::string two = "/second/" + std::string(300, 'b') + ".vesk";
    std::string src = "package p\n";
    for (int i = 0; i < 1500; i += 1) src += "] ) }\n";

    int64_t errors_one = 0;
    int64_t errors_two = 0;
    std::thread first([&] { errors_one = parse_on_this_thread(one, src); });
    std::thread second([&] { errors_two = parse_on_this_thread(two, src); });
    first.join();
    second.join();

    dup2(saved, 2);  // closes the pipe's last write end: the reader sees its end
    close(saved);
    reader.join();
    close(fds[0]);

    EXPECT_GT(errors_one, 1000);
    EXPECT_EQ(errors_one, errors_two);
    int64_t lines_one = 0;
    int64_t lines_two = 0;
    size_t start = 0;
    while (start < captured.size()) {
        const size_t end = captured.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "unterminated last line";
        const std::string_view line(captured.data() + start, end - start);
        const bool is_one = line.starts_with(one + "(");
        const bool is_two = line.starts_with(two + "(");
        ASSERT_TRUE(is_one || is_two) << line.substr(0, 80);
        const size_t tail = line.find("): expected a statement, got ");
        ASSERT_NE(tail, std::string_view::npos) << line.substr(0, 80);
        // Nothing of another line inside this one.
        EXPECT_EQ(line.find(".vesk", (is_one ? one : two).size()), std::string_view::npos);
        (is_one ? lines_one : lines_two) += 1;
        start = end + 1;
    }
    EXPECT_EQ(lines_one, errors_one);
    EXPECT_EQ(lines_two, errors_two);
}

}  // namespace
}  // namespace vesk_parser
