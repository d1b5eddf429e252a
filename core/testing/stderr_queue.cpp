#include "core/testing/stderr_queue.h"

#include "core/runtime/context.h"
#include "core/runtime/format.h"
#include "core/runtime/time.h"
#include "core/runtime/writer.h"

namespace testing {

using runtime::Allocator_Error;

namespace {

/// Room for this many lines at start; the array grows when needed.
constexpr int64_t STDERR_QUEUE_CAPACITY = 16;

/// Holds the queue's mutex. Sink calls already run with cancellation off (see
/// `runtime::write_stderr_line`), and the main thread is never cancelled.
class Queue_Lock {
public:
    explicit Queue_Lock(Stderr_Line_Queue& q) : mutex_(q.mutex) { pthread_mutex_lock(&mutex_); }
    ~Queue_Lock() { pthread_mutex_unlock(&mutex_); }
    Queue_Lock(const Queue_Lock&) = delete;
    Queue_Lock& operator=(const Queue_Lock&) = delete;

private:
    pthread_mutex_t& mutex_;
};

}  // namespace

Allocator_Error stderr_queue_init(Stderr_Line_Queue& q, runtime::Allocator allocator) {
    pthread_mutex_init(&q.mutex, nullptr);
    q.pending.store(0);
    q.allocator = allocator;
    auto made = runtime::make_dynamic_array<Queued_Log_Message>(STDERR_QUEUE_CAPACITY, allocator);
    q.lines = made.value;
    return made.error;
}

void stderr_queue_destroy(Stderr_Line_Queue& q) {
    for (const Queued_Log_Message& m : q.lines) runtime::delete_string(m.log_line, m.line_allocator);
    runtime::destroy(q.lines);
    pthread_mutex_destroy(&q.mutex);
}

void stderr_queue_proc(void* data, std::string_view line) {
    Stderr_Line_Queue& q = *static_cast<Stderr_Line_Queue*>(data);
    const runtime::Time written_at = runtime::now();
    // The log queue's lines have no line feed; the writer adds one to each.
    const std::string_view text = line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
    auto copy = runtime::clone_string(text, q.allocator);
    if (copy.error == Allocator_Error::None) {
        Queue_Lock lock(q);
        // The level is not shown; the line is written as it came.
        const Allocator_Error err = runtime::append(
            q.lines, Queued_Log_Message{runtime::Logger_Level::Info, copy.value, written_at, q.allocator});
        if (err == Allocator_Error::None) {
            q.pending.store(q.lines.len);
            return;
        }
    }
    if (copy.error == Allocator_Error::None) runtime::delete_string(copy.value, q.allocator);
    runtime::write_all_fd(2, line);
}

void take_stderr_lines(Stderr_Line_Queue& q, runtime::Dynamic_Array<Queued_Log_Message>& log_queue) {
    if (q.pending.load() == 0) return;
    Queue_Lock lock(q);
    for (const Queued_Log_Message& m : q.lines) {
        const Allocator_Error err = runtime::append(log_queue, m);
        runtime::ensuref(err == Allocator_Error::None, "Error appending to log messages: {}", err);
    }
    runtime::clear(q.lines);
    q.pending.store(0);
}

}  // namespace testing
