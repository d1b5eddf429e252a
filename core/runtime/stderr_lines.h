#pragma once
// Lines for standard error from code that does not own the terminal (the
// parser's default diagnostic hooks). Outside a test run each line goes
// straight to the descriptor in one write. While a test runner redraws its
// live report, it installs a sink for them: a line written straight below the
// report would shift the next redraw and be erased by it, so the runner queues
// the line and writes it above the next frame instead.

#include <string_view>

namespace runtime {

/// Takes one whole line meant for standard error, line feed included. Called
/// on any thread, one call at a time.
using Stderr_Line_Proc = void (*)(void* data, std::string_view line);

/// Where lines for standard error go instead of the descriptor.
struct Stderr_Line_Sink {
    Stderr_Line_Proc procedure = nullptr;  // null: straight to standard error
    void* data = nullptr;
};

/// Writes one whole line (its line feed included) to standard error in one
/// write, or hands it to the installed sink. Safe on any thread.
void write_stderr_line(std::string_view line);

/// Installs `sink` for the whole process and returns the one it replaces.
/// When it returns, no call of the replaced sink is still running, so its
/// data may be released.
Stderr_Line_Sink set_stderr_line_sink(Stderr_Line_Sink sink);

}  // namespace runtime
