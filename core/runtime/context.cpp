#include "core/runtime/context.h"

#include <fmt/format.h>

#include "core/runtime/format.h"
#include "core/runtime/temp_arena.h"
#include "core/runtime/writer.h"

namespace runtime {

static void nil_logger_proc(void*, Logger_Level, std::string_view, Logger_Options, Source_Code_Location) {}

Logger nil_logger() { return {nil_logger_proc, nullptr, Logger_Level::Debug, {}}; }

Context default_context() {
    Context c;
    c.allocator = heap_allocator();
    c.temp_allocator = temp_allocator();
    c.assertion_failure_proc = default_assertion_failure_proc;
    c.logger = nil_logger();
    return c;
}

Context& context() {
    thread_local Context current = default_context();
    return current;
}

Allocator context_allocator() { return context().allocator; }

void default_assertion_failure_proc(std::string_view kind, std::string_view message, Source_Code_Location loc) {
    // One write, so that the message cannot interleave with another thread's.
    fmt::memory_buffer buf;
    fmt::format_to(std::back_inserter(buf), "{}({}:{}) {}: {}\n", loc.file_path, loc.line, loc.column, kind, message);
    write_all_fd(2, std::string_view(buf.data(), buf.size()));
    __builtin_trap();
}

void assertion_failure(std::string_view kind, std::string_view message, Source_Code_Location location) {
    Assertion_Failure_Proc proc = context().assertion_failure_proc;
    if (proc == nullptr) proc = default_assertion_failure_proc;
    proc(kind, message, location);
    __builtin_trap();  // a handler that returns still must not let the caller go on
}

void formatted_assertion_failure(fmt::string_view format, fmt::format_args args, Source_Code_Location location) {
    fmt::memory_buffer buf;
    fmt::vformat_to(std::back_inserter(buf), format, args);
    assertion_failure("Runtime assertion", std::string_view(buf.data(), buf.size()), location);
}

}  // namespace runtime
