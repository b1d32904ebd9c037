#include "Base/Common/Platform/ClockedCondition.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace {

using Korvel::Common::Platform::ClockedCondition;
using Korvel::Testing::TestRoot;
using namespace std::chrono_literals;

// A flag behind a mutex and a condition made by the platform clock in use.
struct Flag {
    std::mutex mutex;
    bool set = false;
    ClockedCondition condition;

    void Raise() {
        {
            std::lock_guard lock(mutex);
            set = true;
        }
        condition.NotifyAll();
    }
};

TEST(ClockedConditionTest, OnTheFakeClockATimedWaitEndsOnlyWhenTheClockIsMovedPastItsDeadline) {
    struct Case {
        const char* name;
        bool wallClock;
    };
    for (const Case& c : {Case{"monotonic", false}, Case{"wall clock", true}}) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        Flag flag;
        const auto wallDeadline = root.clock->Now() + 10s;
        auto waiting = std::async(std::launch::async, [&] {
            std::unique_lock lock(flag.mutex);
            const auto ready = [&] { return flag.set; };
            return c.wallClock ? flag.condition.WaitUntil(lock, wallDeadline, ready)
                               : flag.condition.WaitFor(lock, 10s, ready);
        });
        ASSERT_TRUE(root.clock->WaitForWaitsBegun(1));
        root.clock->Advance(9s);
        // Woken by the move, it looks at the time and waits again.
        ASSERT_TRUE(root.clock->WaitForWaitsBegun(2));
        EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout);
        root.clock->Advance(1s);
        EXPECT_FALSE(waiting.get());
    }
}

TEST(ClockedConditionTest, OnTheFakeClockANotifyEndsTheWaitWithoutTimePassing) {
    TestRoot root;
    Flag flag;
    const auto start = root.clock->SteadyNow();
    auto waiting = std::async(std::launch::async, [&] {
        std::unique_lock lock(flag.mutex);
        return flag.condition.WaitFor(lock, 1h, [&] { return flag.set; });
    });
    ASSERT_TRUE(root.clock->WaitForWaitsBegun(1));
    flag.Raise();
    EXPECT_TRUE(waiting.get());
    EXPECT_EQ(root.clock->SteadyNow(), start);

    // An untimed wait ends by a notify too.
    Flag second;
    auto untimed = std::async(std::launch::async, [&] {
        std::unique_lock lock(second.mutex);
        second.condition.Wait(lock, [&] { return second.set; });
    });
    ASSERT_TRUE(root.clock->WaitForWaitsBegun(2));
    second.Raise();
    untimed.get();
}

TEST(ClockedConditionTest, ADeadlineAlreadyReachedReturnsAtOnceWithoutWaiting) {
    TestRoot root;
    Flag flag;
    std::unique_lock lock(flag.mutex);
    const auto never = [] { return false; };
    EXPECT_FALSE(flag.condition.WaitFor(lock, 0ms, never));
    EXPECT_FALSE(flag.condition.WaitUntil(lock, root.clock->Now(), never));
    EXPECT_EQ(flag.condition.WaitUntil(lock, root.clock->SteadyNow() - 1s), std::cv_status::timeout);
    EXPECT_TRUE(flag.condition.WaitFor(lock, 0ms, [] { return true; }));
    EXPECT_EQ(root.clock->WaitsBegun(), 0u);
    lock.unlock();

    // A condition may outlive the clock that made it.
    std::unique_ptr<Flag> survivor;
    {
        TestRoot inner;
        survivor = std::make_unique<Flag>();
    }
    std::unique_lock other(survivor->mutex);
    EXPECT_FALSE(survivor->condition.WaitFor(other, 0ms, never));
}

TEST(ClockedConditionTest, OnTheHostClockANotifyFromAnotherThreadEndsTheWait) {
    Flag flag;  // no test root: the host clock
    {
        std::unique_lock lock(flag.mutex);
        EXPECT_FALSE(flag.condition.WaitFor(lock, 0ms, [] { return false; }));
    }
    auto raising = std::async(std::launch::async, [&] { flag.Raise(); });
    std::unique_lock lock(flag.mutex);
    EXPECT_TRUE(flag.condition.WaitFor(lock, 1h, [&] { return flag.set; }));
    lock.unlock();
    raising.get();
}

}  // namespace
