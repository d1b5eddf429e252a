#pragma once
// The test runner: runs a table of tests on a pool of worker threads with
// per-test tracked memory and loggers, draws live progress on standard output,
// writes log lines, memory reports and a summary to standard error, and says
// whether every test passed.

#include <atomic>
#include <cstdint>
#include <string_view>

#include "core/runtime/allocator.h"
#include "core/runtime/slice.h"
#include "core/testing/logger_procs.h"
#include "core/testing/test_context.h"

namespace testing {

/// Runs every test of `table` (sorted in place by package, then test name)
/// under the caller's context and returns true when every test passed (and for
/// an empty table). Call once, on the main thread. A null `test_proc` stops
/// the process before any test starts. SIGPIPE is ignored from the call on, so
/// that a closed pipe on either stream cannot end the run before its verdict.
bool runner(runtime::Slice<Test_Entry> table);

/// SIGINTs received so far; the handler only increments it.
extern std::atomic<int32_t> abort_flag;

/// Installs the SIGINT handler that raises `abort_flag` (it stays installed).
void setup_signal_handler();

/// Whether an interrupt has been received.
bool should_abort();

/// The order of the table: by package name, then by test name; bytes compare
/// as unsigned and, when one name is a prefix of the other, the shorter comes first.
bool test_entry_less(const Test_Entry& a, const Test_Entry& b);

/// The order of a log batch: strictly earlier `logged_at` first.
bool queued_message_less(const Queued_Log_Message& a, const Queued_Log_Message& b);

// The two static reasons are recognised by the address of their characters,
// so their storage must be one object for the whole program: arrays, not
// literals (which each translation unit may copy).
inline constexpr char REASON_UNKNOWN_TEXT[] = "Test failed for unknown reasons.";
inline constexpr char REASON_TIMED_OUT_TEXT[] = "Test timed out.";

/// Reason of a test that ended Failed without an error message.
inline constexpr std::string_view REASON_UNKNOWN{REASON_UNKNOWN_TEXT, sizeof REASON_UNKNOWN_TEXT - 1};
/// Reason of a test stopped by its fail time-out.
inline constexpr std::string_view REASON_TIMED_OUT{REASON_TIMED_OUT_TEXT, sizeof REASON_TIMED_OUT_TEXT - 1};

/// Frees a failure reason with `allocator`, unless it is one of the two static
/// reason texts (recognised by the address of its characters).
void safe_delete_string(std::string_view reason, runtime::Allocator allocator);

}  // namespace testing
