#include "Base/Common/Util/Logger.h"
#include "CORE/ActionSystem/Scheduler.h"
#include "Tests/CoreActionSystem/ActionSystemTesting.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Korvel::Common::ActionTimePoint;
using Korvel::Common::Logger;
using Korvel::CORE::Scheduler;
using Korvel::Testing::At;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::MakeSchedule;
using Korvel::Testing::RecordingWorker;
using Korvel::Testing::TestRoot;
using namespace std::chrono_literals;

class SchedulerTest : public testing::Test {
protected:
    void SetUp() override { Logger::GetInstance()->SetLogNameAndLevel(); }

    TestRoot root;
    std::shared_ptr<RecordingWorker> worker = std::make_shared<RecordingWorker>();
    Scheduler scheduler{worker};
};

TEST_F(SchedulerTest, ADuplicateIdIsRefusedAndTheListIsUnchanged) {
    int added = 0;
    scheduler.RegisterOnAddScheduleCallBack([&] { ++added; });
    scheduler.AddSchedule(MakeSchedule(1, At(10, 0, 0)));
    try {
        scheduler.AddSchedule(MakeSchedule(1, At(9, 0, 0)));
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Scheduler::AddSchedule Schedule already exists");
    }
    EXPECT_EQ(added, 1);
    EXPECT_EQ(scheduler.CountSchedules(), 1u);
    EXPECT_EQ(scheduler.GetNextExpiration(), At(10, 0, 0));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Scheduler::AddSchedule Schedule already exists").at(0).level, "ERR");
}

TEST_F(SchedulerTest, DueSchedulesFireInTheOrderOfTheirTimes) {
    scheduler.AddSchedule(MakeSchedule(5, At(10, 5, 0)));
    scheduler.AddSchedule(MakeSchedule(1, At(10, 1, 0)));
    scheduler.AddSchedule(MakeSchedule(3, At(10, 3, 0)));
    scheduler.Refresh(At(10, 0, 59));
    EXPECT_TRUE(worker->Pushed().empty());
    scheduler.Refresh(At(10, 3, 0));
    EXPECT_EQ(worker->PushedIds(), (std::vector<std::uint32_t>{1, 3}));
    scheduler.Refresh(At(11, 0, 0));
    EXPECT_EQ(worker->PushedIds(), (std::vector<std::uint32_t>{1, 3, 5}));
    EXPECT_EQ(scheduler.CountSchedules(), 0u);
}

TEST_F(SchedulerTest, APeriodicScheduleRunsOnceAndMovesToTheNextPointAfterTheRefresh) {
    struct Case {
        ActionTimePoint next;
        std::int64_t period;
        ActionTimePoint refresh;
        ActionTimePoint expected;
    };
    const std::vector<Case> cases{
        {At(10, 0, 0), 300, At(10, 12, 30), At(10, 15, 0)},
        {At(10, 0, 0), 300, At(10, 15, 0), At(10, 20, 0)},
        {At(10, 0, 0), 60, At(10, 7, 30), At(10, 8, 0)},
        {At(10, 0, 0), 60, At(10, 8, 0), At(10, 9, 0)},
        {At(10, 0, 0), 60, At(10, 0, 0), At(10, 1, 0)},
        {At(10, 0, 0, 250000), 60, At(10, 0, 59, 500000), At(10, 1, 0, 250000)},
        {At(10, 0, 0), 3600, At(10, 0, 0, 1), At(11, 0, 0)},
    };
    std::uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(id);
        scheduler.AddSchedule(MakeSchedule(++id, c.next, 0, c.period));
        scheduler.Refresh(c.refresh);
        ASSERT_EQ(worker->Pushed().size(), id);
        EXPECT_EQ(worker->Pushed().back().GetActionId(), id);
        const auto kept = scheduler.GetSchedule(id);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->GetNextExecution(), c.expected);
        EXPECT_EQ(kept->GetPeriodSeconds(), c.period);
        EXPECT_TRUE(scheduler.DeleteSchedule(id));
    }
}

TEST_F(SchedulerTest, ExpiredSchedulesDoNotRun) {
    struct Case {
        std::int64_t expiration;
        std::int64_t period;
        ActionTimePoint refresh;
        bool runs;
        bool kept;
    };
    const std::vector<Case> cases{
        {60, 0, At(10, 0, 59), true, false},   {60, 0, At(10, 1, 0), true, false},
        {60, 0, At(10, 1, 1), false, false},   {0, 0, At(23, 0, 0), true, false},
        {30, 600, At(10, 10, 0), false, true}, {30, 600, At(10, 0, 30), true, true},
    };
    std::uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(id + 1);
        const auto before = worker->Pushed().size();
        scheduler.AddSchedule(MakeSchedule(++id, At(10, 0, 0), c.expiration, c.period));
        scheduler.Refresh(c.refresh);
        EXPECT_EQ(worker->Pushed().size() - before, c.runs ? 1u : 0u);
        const auto kept = scheduler.GetSchedule(id);
        EXPECT_EQ(static_cast<bool>(kept), c.kept);
        if (kept) {
            EXPECT_GT(kept->GetNextExecution(), c.refresh);
            scheduler.DeleteSchedule(id);
        }
    }
}

TEST_F(SchedulerTest, NextExpirationOfAnEmptySchedulerIsOneSecondAway) {
    EXPECT_EQ(scheduler.GetNextExpiration(),
              std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now()) + 1s);
    scheduler.AddSchedule(MakeSchedule(2, At(12, 0, 0)));
    EXPECT_EQ(scheduler.GetNextExpiration(), At(12, 0, 0));
}

TEST_F(SchedulerTest, DeletedSchedulesDoNotFire) {
    EXPECT_FALSE(scheduler.DeleteSchedule(4));
    scheduler.AddSchedule(MakeSchedule(4, At(10, 0, 0)));
    scheduler.AddSchedule(MakeSchedule(6, At(10, 0, 0)));
    EXPECT_TRUE(scheduler.DeleteSchedule(4));
    EXPECT_FALSE(scheduler.GetSchedule(4));
    scheduler.Refresh(At(10, 0, 0));
    EXPECT_EQ(worker->PushedIds(), (std::vector<std::uint32_t>{6}));
}

TEST_F(SchedulerTest, WithoutWorkerDueActionsAreLoggedAndDropped) {
    worker.reset();
    scheduler.AddSchedule(MakeSchedule(1, At(10, 0, 0)));
    scheduler.Refresh(At(10, 0, 0));
    scheduler.Refresh(At(10, 0, 1));
    EXPECT_EQ(scheduler.CountSchedules(), 0u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Output queue does not exist").size(), 1u);
}

}  // namespace
