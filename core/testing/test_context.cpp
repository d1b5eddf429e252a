#include "core/testing/test_context.h"

#include "core/testing/logger_procs.h"

#if defined(__SANITIZE_ADDRESS__)
#include <pthread.h>
#include <sanitizer/asan_interface.h>
#endif

namespace testing {

namespace {

#if defined(__SANITIZE_ADDRESS__)
/// A worker stopped by the pool unwinds by force, skipping the epilogues in
/// which AddressSanitizer clears the guards around a frame's locals. Its
/// no-return hook at the first clean-up then trips over that stale poison on
/// the dead stack below. This guard, the first clean-up of every task, clears
/// it first. (A test's own clean-ups, deeper down, are not covered.)
struct Dead_Stack_Unpoison {
    Dead_Stack_Unpoison() = default;
    Dead_Stack_Unpoison(const Dead_Stack_Unpoison&) = delete;
    Dead_Stack_Unpoison& operator=(const Dead_Stack_Unpoison&) = delete;
    ~Dead_Stack_Unpoison() {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
        void* low = nullptr;
        size_t size = 0;
        pthread_attr_getstack(&attr, &low, &size);
        pthread_attr_destroy(&attr);
        char* const here = static_cast<char*>(__builtin_frame_address(0));
        char* const bottom = static_cast<char*>(low);
        // Leave a margin for this destructor's own frame.
        if (here - bottom > 4096) __asan_unpoison_memory_region(bottom, static_cast<size_t>(here - bottom - 4096));
    }
};
#else
struct Dead_Stack_Unpoison {};
#endif

}  // namespace

void run_test_task(thread::Task task) {
    [[maybe_unused]] const Dead_Stack_Unpoison unpoison_on_unwind;
    Task_Slot* slot = static_cast<Task_Slot*>(task.data);
    Test_Context* t = &slot->test_context;

    thread::channel_send(t->event_sender, make_event(Event_New_Test{task.user_index}));
    thread::channel_send(t->event_sender, make_event(Event_State_Change{Test_State::Running}));

    runtime::Context c = runtime::context();
    c.logger = {test_logger_proc, t, runtime::Logger_Level::Info, TEST_LOGGER_OPTIONS};
    runtime::Context_Guard guard(c);

    // Each test starts with an empty temporary arena.
    if (c.temp_allocator.procedure != nullptr) runtime::mem_free_all(c.temp_allocator);

    run_internal_test(t, slot->test);
    end_t(t);

    const Test_State final_state = failed(t) ? Test_State::Failed : Test_State::Successful;
    thread::channel_send(t->event_sender, make_event(Event_State_Change{final_state}));
}

void run_internal_test(Test_Context* t, Test_Entry entry) { entry.test_proc(t); }

void end_t(Test_Context* t) {
    runtime::Dynamic_Array<Cleanup_Entry>& list = t->cleanup_stack;
    for (int64_t i = list.len - 1; i >= 0; i--) {
        const Cleanup_Entry entry = list[i];
        runtime::Context_Guard guard(entry.saved_context);
        entry.callback(entry.callback_data);
    }
    runtime::destroy(list);
    list = {};
}

bool failed(const Test_Context* t) { return t->logged_error_count != 0; }

bool expect(Test_Context*, bool condition, std::string_view message, runtime::Source_Code_Location location) {
    if (!condition) logging::log_at(runtime::Logger_Level::Error, location, logging::Separator{}, message);
    return condition;
}

}  // namespace testing
