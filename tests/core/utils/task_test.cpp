/*
 * Follows values and errors through chains of coroutine tasks and counts the copies made on the
 * way. A Completer acts as a gate: the producing coroutine waits on it, and completing it must
 * finish the whole chain before the call returns, as done() is checked right afterwards. Awaiting
 * a moved task may take its value, but only if nobody else holds that task; otherwise the value is
 * copied.
 */
#include "core/utils/task.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

using namespace bramet;

namespace {

// A value that counts how often it was copied.
struct TaskTestCounted {
    std::string text;
    // Copies and moved objects all point to the same counter, which belongs to the test and has to
    // outlive them.
    int* copies = nullptr;

    TaskTestCounted(std::string t, int* c) : text(std::move(t)), copies(c) {}
    TaskTestCounted(const TaskTestCounted& other) : text(other.text), copies(other.copies) { ++*copies; }
    // Moves are not counted, so the counter shows real copies only.
    TaskTestCounted(TaskTestCounted&&) noexcept = default;
    TaskTestCounted& operator=(const TaskTestCounted& other) {
        text = other.text;
        copies = other.copies;
        ++*copies;
        return *this;
    }
    TaskTestCounted& operator=(TaskTestCounted&&) noexcept = default;
};

// The gate is taken by value so that the coroutine keeps its own handle while suspended.
Task<TaskTestCounted> taskTestProduce(Task<void> gate, int* copies) {
    co_await gate;
    co_return TaskTestCounted("a long value that does not fit a short string", copies);
}

// The move makes this a taking await: the value may be moved out of the inner task.
Task<TaskTestCounted> taskTestRelayTaking(Task<TaskTestCounted> inner) {
    co_return co_await std::move(inner);
}

// Awaiting the named task only looks at it, so its value stays there for others.
Task<TaskTestCounted> taskTestRelayLooking(Task<TaskTestCounted> inner) {
    co_return co_await inner;
}

Task<int> taskTestFail(Task<void> gate) {
    co_await gate;
    throw std::runtime_error("broken");
}

Task<int> taskTestRelayInt(Task<int> inner) {
    co_return co_await std::move(inner);
}

}  // namespace

TEST(Task, AValueHandedUpAChainIsMovedWhenEachStepIsItsOnlyHolder) {
    struct Case {
        const char* name;
        bool finishedBeforeAwait;
    };
    const Case cases[] = {{"waits for the value", false}, {"value already there", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int copies = 0;
        Completer<void> gate;
        if (c.finishedBeforeAwait) gate.complete();
        // Each task is moved into the next relay, so no local variable remains as a second holder.
        // One forgotten move would turn up as a copy.
        auto produced = taskTestProduce(gate.task(), &copies);
        auto first = taskTestRelayTaking(std::move(produced));
        auto second = taskTestRelayTaking(std::move(first));
        if (!c.finishedBeforeAwait) gate.complete();
        ASSERT_TRUE(second.done());
        EXPECT_EQ(second.result().text, "a long value that does not fit a short string");
        EXPECT_EQ(copies, 0);
    }
}

TEST(Task, AnotherHolderOfTheTaskStillReadsItsValueAfterATakingAwait) {
    int copies = 0;
    Completer<void> gate;
    auto produced = taskTestProduce(gate.task(), &copies);
    // This second handle shares the task, so the relay must copy the value once and leave the
    // original readable.
    const Task<TaskTestCounted> kept = produced;
    auto relayed = taskTestRelayTaking(std::move(produced));
    gate.complete();
    ASSERT_TRUE(relayed.done());
    EXPECT_EQ(relayed.result().text, "a long value that does not fit a short string");
    EXPECT_EQ(kept.result().text, "a long value that does not fit a short string");
    EXPECT_EQ(copies, 1);
}

TEST(Task, APlainAwaitLeavesTheValueInTheTask) {
    int copies = 0;
    Completer<void> gate;
    auto produced = taskTestProduce(gate.task(), &copies);
    auto relayed = taskTestRelayLooking(produced);
    gate.complete();
    ASSERT_TRUE(relayed.done());
    EXPECT_EQ(relayed.result().text, "a long value that does not fit a short string");
    EXPECT_EQ(produced.result().text, "a long value that does not fit a short string");
}

TEST(Task, ATakingAwaitStillRethrowsTheError) {
    Completer<void> gate;
    auto relayed = taskTestRelayInt(taskTestFail(gate.task()));
    gate.complete();
    ASSERT_TRUE(relayed.done());
    EXPECT_TRUE(relayed.failed());
    // The exception is kept in the task and thrown again when the result is asked for.
    EXPECT_THROW((void)relayed.result(), std::runtime_error);
}

TEST(Task, ACompletedTaskWhoseCompleterLivesOnKeepsItsValue) {
    // The completer can hand out the task again later: its value must stay.
    int copies = 0;
    Completer<TaskTestCounted> source;
    auto relayed = taskTestRelayTaking(source.task());
    source.complete(TaskTestCounted("kept for later askers", &copies));
    ASSERT_TRUE(relayed.done());
    EXPECT_EQ(relayed.result().text, "kept for later askers");
    EXPECT_EQ(source.task().result().text, "kept for later askers");
}

TEST(Task, ACompleterThatLetsGoHandsItsValueToTheOnlyWaiterWithoutACopy) {
    int copies = 0;
    Completer<TaskTestCounted> source;
    auto relayed = taskTestRelayTaking(source.task());
    // The completer gives up its own hold on the task here, which leaves the relay as the only
    // holder and lets the value be moved.
    source.completeAndRelease(TaskTestCounted("handed over", &copies));
    ASSERT_TRUE(relayed.done());
    EXPECT_EQ(relayed.result().text, "handed over");
    EXPECT_EQ(copies, 0);
    EXPECT_TRUE(source.finished());
    // A second completion is ignored: it neither throws nor changes the result already delivered.
    source.completeAndRelease(TaskTestCounted("too late", &copies));
    EXPECT_EQ(relayed.result().text, "handed over");
}
