#pragma once
// The records a test, its worker task and the runner share, and what runs on
// a worker around one test: the task procedure, the clean-up list and the
// expectations that tests call.

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "core/logging/log.h"
#include "core/runtime/context.h"
#include "core/runtime/slice.h"
#include "core/testing/events.h"
#include "core/thread/pool.h"

namespace testing {

struct Test_Context;

/// A test: it reports failures by logging at level Error or above.
using Test_Proc = void (*)(Test_Context* t);

/// One row of the test table. Rows of one package are shown as one report row.
struct Test_Entry {
    std::string_view package_name;
    std::string_view test_name;
    Test_Proc test_proc;  // must not be null
};

/// A procedure to run after the test, under the context saved with it.
struct Cleanup_Entry {
    void (*callback)(void* data);
    void* callback_data;
    runtime::Context saved_context;
};

/// The handle a test receives. One per task slot, reused for every test the slot runs.
struct Test_Context {
    /// Messages of level Error or above logged during the current test; non-zero means failed.
    int64_t logged_error_count;
    /// The run's random seed, the same for every test.
    uint64_t test_seed;
    /// The slot's event channel (send side).
    Event_Channel* event_sender;
    /// Run after the test, last added first; emptied (storage released) by `end_t`.
    runtime::Dynamic_Array<Cleanup_Entry> cleanup_stack;
    /// Owns log texts sent to the main thread. Not the test's tracked allocator,
    /// so the texts outlive the bulk release of the test's memory.
    runtime::Allocator message_allocator;
};

/// One worker's slot: the test it runs now, that test's context and the slot's number
/// (which is also the number of its channel, tracker and memory stack).
struct Task_Slot {
    Test_Entry test;
    Test_Context test_context;
    int64_t slot_index;
};

/// The pool task that frames one test with its events. `task.data` is the `Task_Slot`,
/// `task.user_index` the test index; the context allocator is the slot's tracker.
void run_test_task(thread::Task task);

/// Calls the entry's test procedure with `t`, under the caller's context.
void run_internal_test(Test_Context* t, Test_Entry entry);

/// Runs the clean-up list from last to first, each under its saved context, then
/// releases the list's storage and leaves it empty.
void end_t(Test_Context* t);

/// Whether the test has logged at least one message of level Error or above.
bool failed(const Test_Context* t);

/// Logs `message` at level Error with the caller's location when `condition` is false.
/// Returns `condition`. The failure is counted by the test's logger, not here.
bool expect(Test_Context* t, bool condition, std::string_view message,
            runtime::Source_Code_Location location = VESK_CALLER_LOCATION);

/// Logs the formatted message at level Error with the caller's location when
/// `condition` is false. Returns `condition`.
template <class... Args>
bool expectf([[maybe_unused]] Test_Context* t, bool condition,
             logging::Located_Format<std::type_identity_t<Args>...> format, Args&&... args) {
    if (!condition) logging::logf_at(runtime::Logger_Level::Error, format.location, format.format, std::forward<Args>(args)...);
    return condition;
}

}  // namespace testing
