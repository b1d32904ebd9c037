#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/ActionSystem/Scheduler.h"
#include "CORE/ActionSystem/SchedulerClock.h"
#include "Tests/CoreActionSystem/ActionSystemTesting.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <stdexcept>

namespace {

using Korvel::Common::ActionTimePoint;
using Korvel::Common::Logger;
using Korvel::CORE::IScheduler;
using Korvel::CORE::Scheduler;
using Korvel::CORE::SchedulerClock;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::MakeSchedule;
using Korvel::Testing::RecordingWorker;
using Korvel::Testing::TestRoot;
using namespace std::chrono_literals;

// The test's fake clock: it moves only when a test moves it.
ActionTimePoint Now() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(Korvel::Common::Platform::Clock().Now());
}

class SchedulerClockTest : public testing::Test {
protected:
    void SetUp() override { Logger::GetInstance()->SetLogNameAndLevel(); }

    /// Blocks until the clock thread has begun `count` waits in all on the fake clock.
    bool WaitsBegun(std::uint64_t count) { return root.clock->WaitForWaitsBegun(count); }

    TestRoot root;
    std::shared_ptr<RecordingWorker> worker = std::make_shared<RecordingWorker>();
    std::shared_ptr<Scheduler> scheduler = std::make_shared<Scheduler>(worker);
};

TEST_F(SchedulerClockTest, AnEarlierScheduleWakesTheWaitingClock) {
    SchedulerClock clock(scheduler);
    scheduler->AddSchedule(MakeSchedule(1, Now() + 1h));
    clock.ArmClock();
    EXPECT_TRUE(clock.IsArmed());
    ASSERT_TRUE(WaitsBegun(1));
    EXPECT_TRUE(worker->PushedIds().empty());
    scheduler->AddSchedule(MakeSchedule(2, Now() - 1s));
    ASSERT_TRUE(worker->WaitForPushes(1));
    // The clock stood still, so no time-out ended the wait: the add did.
    EXPECT_EQ(worker->PushedIds(), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(scheduler->CountSchedules(), 1u);
}

TEST_F(SchedulerClockTest, TheWaitEndsWhenTheClockReachesTheDueTime) {
    SchedulerClock clock(scheduler);
    scheduler->AddSchedule(MakeSchedule(1, Now() + 1h));
    clock.ArmClock();
    ASSERT_TRUE(WaitsBegun(1));
    // Far past the longest single wait but short of the due time: the clock looks and waits again.
    root.clock->Advance(59min);
    ASSERT_TRUE(WaitsBegun(2));
    EXPECT_TRUE(worker->PushedIds().empty());
    root.clock->Advance(1min);
    ASSERT_TRUE(worker->WaitForPushes(1));
    EXPECT_EQ(worker->PushedIds(), (std::vector<std::uint32_t>{1}));
}

TEST_F(SchedulerClockTest, DisArmDuringARefreshReturnsAfterThatCycle) {
    std::promise<void> inRefresh, release;
    auto releaseFuture = release.get_future().share();
    worker->onPush = [&, releaseFuture](const Korvel::Common::ModuleAction&) {
        inRefresh.set_value();
        releaseFuture.wait();
    };
    SchedulerClock clock(scheduler);
    clock.ArmClock();
    clock.ArmClock();  // already armed: nothing happens
    EXPECT_EQ(FindLogLines(root.LogFile(), "SchedulerClock Arming Clock").size(), 1u);
    scheduler->AddSchedule(MakeSchedule(1, Now() - 1s));
    inRefresh.get_future().wait();
    auto disarming = std::async(std::launch::async, [&] { clock.DisArm(); });
    EXPECT_EQ(disarming.wait_for(0s), std::future_status::timeout);  // the refresh still runs
    release.set_value();
    disarming.get();
    // The worker records a push only once its callback has returned: the cycle had ended.
    EXPECT_EQ(worker->PushedIds(), (std::vector<std::uint32_t>{1}));
    EXPECT_FALSE(clock.IsArmed());
    clock.DisArm();  // a second call does nothing
    worker->onPush = nullptr;
    scheduler->AddSchedule(MakeSchedule(2, Now() - 1s));
    root.clock->Advance(1h);
    EXPECT_EQ(worker->PushedIds().size(), 1u);  // the loop thread has ended: nobody refreshes
}

// A scheduler whose first refresh fails; counts what the clock asks of it.
class FailingScheduler : public IScheduler {
public:
    std::size_t CountSchedules() override { return 0; }
    void Refresh(ActionTimePoint) override {
        const int call = ++refreshes;
        if (call == 1) throw std::logic_error("FATAL ERROR: NextExecution MUST in the future");
        due = false;
        refreshed.notify_all();
    }
    void AddSchedule(const Korvel::Common::Schedule&) override {}
    bool DeleteSchedule(unsigned int) override { return false; }
    ActionTimePoint GetNextExpiration() override { return due ? Now() - 1s : Now() + 1h; }
    void RegisterOnAddScheduleCallBack(std::function<void()> callback) override { onAdd = std::move(callback); }
    void UnRegisterOnAddScheduleCallBack() override {
        onAdd = nullptr;
        ++unregistered;
    }
    std::shared_ptr<Korvel::Common::Schedule> GetSchedule(unsigned int) override { return nullptr; }

    std::atomic<int> refreshes{0};
    std::atomic<bool> due{true};
    std::atomic<int> unregistered{0};
    std::function<void()> onAdd;
    std::condition_variable refreshed;
};

TEST_F(SchedulerClockTest, AFailedRefreshIsLoggedAndTheClockGoesOn) {
    auto failing = std::make_shared<FailingScheduler>();
    {
        SchedulerClock clock(failing);
        EXPECT_TRUE(static_cast<bool>(failing->onAdd));
        clock.ArmClock();  // returns once the clock waits, so both refreshes have run
        EXPECT_EQ(failing->refreshes, 2);
        EXPECT_TRUE(clock.IsArmed());
    }
    EXPECT_EQ(failing->unregistered, 1);
    const auto errors = FindLogLines(root.LogFile(), "NextExecution MUST in the future");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, "ERR");
}

TEST_F(SchedulerClockTest, ClockThreadIsNamedInTheLog) {
    Logger::GetInstance()->SetLogLevel(std::string("8"));
    {
        SchedulerClock clock(scheduler);
        clock.ArmClock();
    }
    const auto waits = FindLogLines(root.LogFile(), "SchedulerClock RunnerRefresSchedulerThread wait 'til ");
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits[0].thread.substr(0, waits[0].thread.find(' ')), "TH:SchClock");
    EXPECT_FALSE(FindLogLines(root.LogFile(), "SchedulerClock Disarmed Clock").empty());
}

}  // namespace

namespace {

class CountingScheduler : public Scheduler {
public:
    using Scheduler::Scheduler;
    void Refresh(ActionTimePoint now) override {
        ++refreshes;
        Scheduler::Refresh(now);
    }
    std::atomic<int> refreshes{0};
};

TEST_F(SchedulerClockTest, AScheduleDueLaterInTheSameSecondIsAwaitedNotPolled) {
    root.clock->Set(std::chrono::system_clock::time_point(std::chrono::seconds(1767225600) + 100ms));
    auto counting = std::make_shared<CountingScheduler>(worker);
    SchedulerClock clock(counting);
    clock.ArmClock();
    ASSERT_TRUE(WaitsBegun(1));
    counting->AddSchedule(MakeSchedule(7, Now() + 500ms));
    // Woken by the add, the clock waits for the due time itself; a wait for the whole second,
    // already past, would come back at once and never begin.
    ASSERT_TRUE(WaitsBegun(2));
    EXPECT_EQ(counting->refreshes, 0);
    root.clock->Advance(500ms);
    ASSERT_TRUE(worker->WaitForPushes(1));
    EXPECT_EQ(counting->refreshes, 1);
}

}  // namespace
