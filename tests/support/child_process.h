#pragma once
// Runs a program as a child process for end-to-end tests: standard output and
// standard error captured apart, an optional watcher that may act (send a
// signal) once the output shows something, and a time limit.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

/// How a child process ended and what it wrote.
struct Child_Outcome {
    std::string out;
    std::string err;
    bool exited = false;  // normally, with `exit_code`
    int exit_code = -1;
    int signal = 0;       // the signal that ended it, when it did not exit
    bool timed_out = false;
    double seconds_after_trigger = 0;  // from the watcher's action to the end
};

/// Called with the output so far; returns true once it acted (e.g. sent a signal).
using Output_Watch = std::function<bool(pid_t pid, const std::string& out, const std::string& err)>;

/// Runs `argv` (argv[0] is the program's path) with standard input from
/// /dev/null, SIGINT at its default disposition and unblocked, and waits for it,
/// killing it after `timeout_seconds`.
Child_Outcome run_child(const std::vector<std::string>& argv, const Output_Watch& watch = {},
                        int timeout_seconds = 120);

/// What a command left in a terminal: the screen as text and the modes it left on.
struct Terminal_Outcome {
    std::string screen;        // with the lines scrolled into the history; "" when tmux could not start
    bool cursor_shown = false;
    bool wrap_on = false;      // automatic line wrapping
    int exit_code = -1;        // the shell command's exit status
};

/// Runs `command` (a bash command line) in a detached tmux session of
/// `columns` x `rows`, waits until it ended and returns what it left there.
Terminal_Outcome terminal_after(const std::string& command, int columns = 120, int rows = 30);

/// The screen (and its history) only, as `terminal_after` gives it.
std::string terminal_screen_after(const std::string& command, int columns = 120, int rows = 30);

/// How many times `part` occurs in `text` (non-overlapping).
size_t count_of(const std::string& text, const std::string& part);

}  // namespace test_support
