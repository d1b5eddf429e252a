#pragma once
// The process's command-line arguments, kept by the program entry for whoever
// may want them.

namespace runtime {

/// Argument count and vector as the operating system passed them to `main`.
struct Process_Args {
    int count = 0;
    char** vector = nullptr;
};

/// The process's arguments; set once by `main`, before any thread starts.
inline Process_Args process_args;

}  // namespace runtime
