#include "CORE/ActionSystem/ActionsQueue.h"
#include "CORE/ActionSystem/ActionsResponseQueue.h"
#include "Tests/CoreActionSystem/ActionSystemTesting.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using Korvel::Common::ActionResponse;
using Korvel::Common::SafeQueue;
using Korvel::CORE::ActionsQueue;
using Korvel::CORE::ActionsResponseQueue;
using Korvel::Testing::MakeAction;
using Korvel::Testing::TestRoot;
using namespace std::chrono_literals;

TEST(SafeQueueTest, TimedPopOnEmptyQueueFailsAndKeepsTheTarget) {
    SafeQueue<int> queue;
    int out = 17;
    EXPECT_FALSE(queue.pop(out, 0ms));
    EXPECT_FALSE(queue.pop(out, 20ms));
    EXPECT_EQ(out, 17);
}

TEST(SafeQueueTest, ATimedPopRunsOnThePlatformClock) {
    TestRoot root;
    SafeQueue<int> queue;
    auto timed = std::async(std::launch::async, [&] {
        int out = 0;
        return queue.pop(out, 30s) ? out : -1;
    });
    ASSERT_TRUE(root.clock->WaitForWaitsBegun(1));
    root.clock->Advance(30s);  // the time-out passes without real time passing
    EXPECT_EQ(timed.get(), -1);

    auto served = std::async(std::launch::async, [&] {
        int out = 0;
        return queue.pop(out, 30s) ? out : -1;
    });
    ASSERT_TRUE(root.clock->WaitForWaitsBegun(2));
    queue.push(5);
    EXPECT_EQ(served.get(), 5);
}

TEST(SafeQueueTest, WaitingPopsWakeForAValuePushedLater) {
    SafeQueue<int> queue;
    auto timed = std::async(std::launch::async, [&] {
        int out = 0;
        return queue.pop(out, 5s) ? out : -1;
    });
    auto blocking = std::async(std::launch::async, [&] { return queue.pop(); });
    std::this_thread::yield();
    queue.push(1);
    queue.push(2);
    const int a = timed.get();
    const int b = blocking.get();
    EXPECT_EQ(a + b, 3);
    EXPECT_NE(a, b);
}

TEST(SafeQueueTest, FrontLeavesTheValueAndOrderIsFirstInFirstOut) {
    SafeQueue<int> queue;
    for (int i = 1; i <= 3; ++i) queue.push(i);
    EXPECT_EQ(queue.front(), 1);
    EXPECT_EQ(queue.front(), 1);
    EXPECT_EQ(queue.size(), 3u);
    int out = 0;
    queue.pop(out);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(queue.pop(), 2);
    EXPECT_EQ(queue.pop(), 3);
}

TEST(SafeQueueTest, EachProducerKeepsItsOrder) {
    SafeQueue<int> queue;
    constexpr int PER_PRODUCER = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < PER_PRODUCER; ++i) queue.push(p * PER_PRODUCER + i);
        });
    std::vector<int> last(4, -1);
    for (int n = 0; n < 4 * PER_PRODUCER; ++n) {
        const int value = queue.pop();
        const int producer = value / PER_PRODUCER;
        EXPECT_GT(value, last[producer]);
        last[producer] = value;
    }
    for (auto& t : producers) t.join();
    EXPECT_EQ(queue.size(), 0u);
}

TEST(SafeQueueTest, ClearEmptiesAndLaterPopWaitsForTheNextPush) {
    SafeQueue<int> queue;
    queue.clear();
    queue.push(1);
    queue.push(2);
    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
    auto later = std::async(std::launch::async, [&] { return queue.pop(); });
    EXPECT_EQ(later.wait_for(30ms), std::future_status::timeout);
    queue.push(9);
    EXPECT_EQ(later.get(), 9);
}

TEST(SafeQueueTest, ActionQueuesCopyRecordsInAndOut) {
    Korvel::Testing::TestRoot root;
    ActionsQueue actions;
    auto action = MakeAction(5, 77, [] { return ActionResponse(); });
    action.GetParameters().Set<std::int32_t>("n", -3);
    actions.push(action);
    action.SetActionId(6);
    const auto out = actions.pop();
    EXPECT_EQ(out.GetActionId(), 5u);
    EXPECT_EQ(out.GetActionCode(), 77u);
    EXPECT_TRUE(static_cast<bool>(out.GetFunction()));
    EXPECT_EQ(out.GetParameters().Size(), 1u);

    ActionsResponseQueue responses;
    ActionResponse response;
    response.SetActionId(3);
    response.SetMessage("m");
    responses.push(std::move(response));
    ActionResponse got;
    ASSERT_TRUE(responses.pop(got, 0ms));
    EXPECT_EQ(got.GetActionId(), 3u);
    EXPECT_EQ(got.GetMessage(), "m");
}

}  // namespace
