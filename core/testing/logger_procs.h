#pragma once
// The runner's two loggers and the layout of a complete log line. On a
// worker, a test's log calls become events for the main thread; on the main
// thread, log calls are queued and written above the next frame.

#include <string_view>

#include "core/runtime/allocator.h"
#include "core/runtime/logger.h"
#include "core/runtime/slice.h"
#include "core/runtime/time.h"

namespace testing {

/// Headers of the runner's own lines: level and date-time, coloured.
inline constexpr runtime::Logger_Options RUNNER_LOGGER_OPTIONS{
    runtime::Logger_Option::Level, runtime::Logger_Option::Date, runtime::Logger_Option::Time,
    runtime::Logger_Option::Terminal_Color};

/// Headers of a test's lines: level, date-time and the caller's location, coloured.
inline constexpr runtime::Logger_Options TEST_LOGGER_OPTIONS{
    runtime::Logger_Option::Level,           runtime::Logger_Option::Date, runtime::Logger_Option::Time,
    runtime::Logger_Option::Short_File_Path, runtime::Logger_Option::Line, runtime::Logger_Option::Procedure,
    runtime::Logger_Option::Terminal_Color};

/// Size of the stack buffer the headers of one line are built in; longer headers are cut.
constexpr int64_t LOG_HEADER_BUFFER_SIZE = 1024;

/// One log line waiting on the main thread for the next frame.
struct Queued_Log_Message {
    runtime::Logger_Level log_level;
    std::string_view log_line;       // headers and message, no line end
    runtime::Time logged_at;         // the queue is written sorted by this
    runtime::Allocator line_allocator;  // frees `log_line` after it is written
    bool kept_back = false;  // a batch already held it back: it goes out with the next one
};

/// The complete line: level, time and location headers (cut at 1024 bytes in
/// all) followed by the whole of `text`. Allocated from `allocator` (with a NUL
/// after it, so `runtime::delete_string` frees it); empty when that failed.
std::string_view format_log_text(runtime::Logger_Level level, std::string_view text, runtime::Logger_Options options,
                                 runtime::Source_Code_Location location, runtime::Time at_time,
                                 runtime::Allocator allocator);

/// Worker-side logger; `data` is the test's `Test_Context`. Counts Error and
/// above, copies the text and sends it with its line on the slot's channel.
void test_logger_proc(void* data, runtime::Logger_Level level, std::string_view text, runtime::Logger_Options options,
                      runtime::Source_Code_Location location);

/// Main-thread logger; `data` is a `runtime::Dynamic_Array<Queued_Log_Message>`.
/// Appends the line to it (a failed append drops the line).
void runner_logger_proc(void* data, runtime::Logger_Level level, std::string_view text, runtime::Logger_Options options,
                        runtime::Source_Code_Location location);

}  // namespace testing
