#include "core/testing/logger_procs.h"

#include <cstring>

#include "core/logging/headers.h"
#include "core/runtime/context.h"
#include "core/testing/test_context.h"

namespace testing {

std::string_view format_log_text(runtime::Logger_Level level, std::string_view text, runtime::Logger_Options options,
                                 runtime::Source_Code_Location location, runtime::Time at_time,
                                 runtime::Allocator allocator) {
    char header_buffer[LOG_HEADER_BUFFER_SIZE] = {};
    logging::Fixed_Builder b = logging::make_fixed_builder(header_buffer, sizeof header_buffer);
    logging::do_level_header(options, b, level);
    logging::do_time_header(options, b, at_time);
    logging::do_location_header(options, b, location);

    const std::string_view header = logging::fixed_builder_string(b);
    const int64_t n = static_cast<int64_t>(header.size() + text.size());
    runtime::Allocator_Result r = runtime::mem_alloc_non_zeroed(allocator, n + 1, 1);
    if (r.error != runtime::Allocator_Error::None || r.memory == nullptr) return {};
    char* line = static_cast<char*>(r.memory);
    std::memcpy(line, header.data(), header.size());
    if (!text.empty()) std::memcpy(line + header.size(), text.data(), text.size());
    line[n] = '\0';
    return {line, static_cast<size_t>(n)};
}

// A worker stopped while it waits in the send below unwinds through this
// frame. AddressSanitizer leaves the guards of frames that a forced unwind
// skips poisoned and then trips over them in its own no-return hook, so this
// frame must hold no guarded locals: it is left uninstrumented (its callees
// are not).
[[gnu::no_sanitize_address]] void test_logger_proc(void* data, runtime::Logger_Level level, std::string_view text,
                                                   runtime::Logger_Options options,
                                                   runtime::Source_Code_Location location) {
    Test_Context* t = static_cast<Test_Context*>(data);
    if (level >= runtime::Logger_Level::Error) t->logged_error_count += 1;

    auto copy = runtime::clone_string(text, t->message_allocator);
    runtime::ensure(copy.error == runtime::Allocator_Error::None,
                    "Error while cloning string in test thread logger proc.");

    const runtime::Time now = runtime::now();
    const std::string_view line = format_log_text(level, text, options, location, now, t->message_allocator);
    thread::channel_send(t->event_sender, make_event(Event_Log_Message{level, copy.value, now, line}));
}

void runner_logger_proc(void* data, runtime::Logger_Level level, std::string_view text, runtime::Logger_Options options,
                        runtime::Source_Code_Location location) {
    auto& queue = *static_cast<runtime::Dynamic_Array<Queued_Log_Message>*>(data);
    const runtime::Time now = runtime::now();
    const runtime::Allocator a = runtime::context().allocator;
    const std::string_view line = format_log_text(level, text, options, location, now, a);
    if (line.data() == nullptr) return;
    if (runtime::append(queue, Queued_Log_Message{level, line, now, a}) != runtime::Allocator_Error::None)
        runtime::delete_string(line, a);
}

}  // namespace testing
