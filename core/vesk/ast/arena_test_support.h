#pragma once
// Shared fixture of the tree's tests: an arena as the context allocator, so
// the nodes a test builds need no freeing one by one.

#include <gtest/gtest.h>

#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"

namespace vesk_ast::test {

/// Runs each test with an arena as the context allocator; the arena and
/// everything built in it go when the test ends.
class Arena_Test : public ::testing::Test {
protected:
    Arena_Test() {
        runtime::arena_init(arena_, runtime::heap_allocator(), 4096);
        runtime::Context c = runtime::context();
        c.allocator = runtime::arena_allocator(arena_);
        guard_ = new runtime::Context_Guard(c);
    }
    ~Arena_Test() override {
        delete guard_;
        runtime::arena_destroy(arena_);
    }

private:
    runtime::Arena arena_{};
    runtime::Context_Guard* guard_ = nullptr;
};

}  // namespace vesk_ast::test
