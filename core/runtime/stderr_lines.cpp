#include "core/runtime/stderr_lines.h"

#include <pthread.h>

#include "core/runtime/cancellation.h"
#include "core/runtime/writer.h"

namespace runtime {

namespace {

// Guards the sink and is held through every call of it, so that replacing the
// sink waits for the calls in progress. Taken with cancellation off: a worker
// stopped while holding it would block every later line.
pthread_mutex_t sink_mutex = PTHREAD_MUTEX_INITIALIZER;
Stderr_Line_Sink installed_sink{};

/// Holds `sink_mutex` for a scope, with cancellation off until after the unlock.
class Sink_Lock {
public:
    Sink_Lock() { pthread_mutex_lock(&sink_mutex); }
    ~Sink_Lock() { pthread_mutex_unlock(&sink_mutex); }
    Sink_Lock(const Sink_Lock&) = delete;
    Sink_Lock& operator=(const Sink_Lock&) = delete;

private:
    Cancellation_Off no_stop_;  // made before the lock is taken, ended after it is given back
};

}  // namespace

void write_stderr_line(std::string_view line) {
    Sink_Lock lock;
    if (installed_sink.procedure != nullptr) {
        installed_sink.procedure(installed_sink.data, line);
        return;
    }
    write_all_fd(2, line);
}

Stderr_Line_Sink set_stderr_line_sink(Stderr_Line_Sink sink) {
    Sink_Lock lock;
    const Stderr_Line_Sink replaced = installed_sink;
    installed_sink = sink;
    return replaced;
}

}  // namespace runtime
