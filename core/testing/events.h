#pragma once
// What a worker's task tells the main thread about its test. Events travel by
// value through the slot's bounded channel, so every type here is plain and
// trivially copyable; the strings they carry are owned by the test context's
// message allocator and pass to the main thread with the event.

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "core/runtime/logger.h"
#include "core/runtime/source_location.h"
#include "core/runtime/time.h"
#include "core/thread/channel.h"

namespace testing {

/// Where a test stands. The order matters: above `Running` means ended.
enum class Test_State : int64_t {
    Ready = 0,
    Running = 1,
    Successful = 2,
    Failed = 3,
};

/// Whether a test in `state` has ended.
constexpr bool has_ended(Test_State state) { return state > Test_State::Running; }

/// First event of a task: which test (index in the sorted table) the slot now runs.
struct Event_New_Test {
    int64_t test_index;
};

/// The slot's test moved to `new_state` (Running at start, Successful or Failed at the end).
struct Event_State_Change {
    Test_State new_state;
};

/// The slot's test asks to be failed (and stopped) at `at_time`.
struct Event_Set_Fail_Timeout {
    runtime::Time at_time;
    runtime::Source_Code_Location location;
};

/// One log call of the test: the raw text (for a failure reason) and the full line.
struct Event_Log_Message {
    runtime::Logger_Level level;
    std::string_view text;
    runtime::Time time;
    std::string_view formatted_text;
};

/// The tag of a `Channel_Event`; 0 means none.
enum class Event_Tag : uint8_t {
    None = 0,
    New_Test = 1,
    State_Change = 2,
    Set_Fail_Timeout = 3,
    Log_Message = 4,
};

/// One event: a tag and the variant it selects.
struct Channel_Event {
    Event_Tag tag;
    union {
        Event_New_Test new_test;
        Event_State_Change state_change;
        Event_Set_Fail_Timeout set_fail_timeout;
        Event_Log_Message log_message;
    };

    /// The empty event (tag None).
    Channel_Event() : tag(Event_Tag::None), new_test{} {}
};
static_assert(std::is_trivially_copyable_v<Channel_Event>);

/// An event of each variant.
inline Channel_Event make_event(Event_New_Test e) {
    Channel_Event c{};
    c.tag = Event_Tag::New_Test;
    c.new_test = e;
    return c;
}
inline Channel_Event make_event(Event_State_Change e) {
    Channel_Event c{};
    c.tag = Event_Tag::State_Change;
    c.state_change = e;
    return c;
}
inline Channel_Event make_event(Event_Set_Fail_Timeout e) {
    Channel_Event c{};
    c.tag = Event_Tag::Set_Fail_Timeout;
    c.set_fail_timeout = e;
    return c;
}
inline Channel_Event make_event(Event_Log_Message e) {
    Channel_Event c{};
    c.tag = Event_Tag::Log_Message;
    c.log_message = e;
    return c;
}

/// The bounded channel from one slot's worker to the main thread.
using Event_Channel = thread::Channel<Channel_Event>;

/// Capacity of every slot's channel: a worker waits while this many events are unread.
constexpr int64_t EVENT_CHANNEL_CAPACITY = 16;

/// The main thread's view of one slot: its channel and the test its events are about.
struct Slot_Channel {
    Event_Channel* event_channel;
    /// Test index of the slot's last `Event_New_Test` (0 before the first).
    int64_t current_test_index;
};

}  // namespace testing
