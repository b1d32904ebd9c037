#include "CORE/ActionSystem/ActionHandler.h"
#include "CORE/ActionSystem/ActionSystemDependencies.h"
#include "CORE/ActionSystem/DataSource.h"
#include "CORE/ActionSystem/IScheduler.h"
#include "Tests/CoreActionSystem/ActionSystemTesting.h"
#include "Tests/CoreActionSystem/ScheduleStoreTesting.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/SmallFileSystem.h"

#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::ActionTimePoint;
using Korvel::Common::ModuleAction;
using Korvel::Common::Schedule;
using Korvel::CORE::ActionHandler;
using Korvel::CORE::ActionSystemDependencies;
using Korvel::CORE::DataSource;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::MakeAction;
using Korvel::Testing::MakeSchedule;
using Korvel::Testing::OpenAgentDataBase;
using Korvel::Testing::SmallFileSystem;
using Korvel::Testing::TestRoot;
using namespace std::chrono_literals;

// Polls a condition for up to five seconds.
template <typename Condition>
bool Eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class ActionHandlerTest : public testing::Test {
protected:
    ActionHandlerTest() = default;
    /// The data folder, and so the database, on a file system of that many bytes of its own.
    explicit ActionHandlerTest(std::size_t dataBytes) : dataDisk(std::in_place, root.ServiceDir("data"), dataBytes) {}

    void SetUp() override {
        Korvel::Testing::LogAtLevel(4);
        root.hostFacts->hardwareThreads = 2;
    }
    void TearDown() override { StopAll(); }

    void Build() {
        dependencies = std::make_shared<ActionSystemDependencies>(db.database);
        handler = std::make_unique<ActionHandler>(dependencies);
    }
    void StopAll() {
        if (handler) handler->Stop();
        if (dependencies) dependencies->Stop();
        handler.reset();
        dependencies.reset();
    }
    ActionTimePoint Now() const { return std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now()); }
    std::int64_t NowSeconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(root.clock->Now().time_since_epoch()).count();
    }
    /// Stores a schedule row (and one parameter) straight into the file.
    void StoreRow(std::uint32_t id, std::uint32_t code, std::int64_t next, std::int64_t period = 0) {
        DataSource store(db.database);
        auto schedule = MakeSchedule(id, ActionTimePoint(std::chrono::seconds(next)), 0, period, code);
        schedule.GetParameters().Set<std::int32_t>("n", static_cast<std::int32_t>(code));
        ASSERT_TRUE(store.SaveSchedule(schedule));
    }
    std::string Rows() const {
        return db.Sql(
            "SELECT id, action_code, next_execution, period_seconds FROM ACTION_SYSTEM_SCHEDULES ORDER BY id");
    }
    /// Wakes the scheduler clock (after the fake clock moved) by adding a far schedule.
    void WakeClock() {
        auto scheduler = dependencies->GetScheduler().lock();
        scheduler->AddSchedule(MakeSchedule(4000000000u, Now() + 24h));
        scheduler->DeleteSchedule(4000000000u);
    }

    TestRoot root;
    std::optional<SmallFileSystem> dataDisk;
    OpenAgentDataBase db{root};
    std::shared_ptr<ActionSystemDependencies> dependencies;
    std::unique_ptr<ActionHandler> handler;
};

TEST_F(ActionHandlerTest, MissingCollaboratorsAreNamed) {
    std::weak_ptr<ActionSystemDependencies> none;
    try {
        ActionHandler bad(none);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Dependencies cannnot be null");
    }
    auto stopped = std::make_shared<ActionSystemDependencies>(db.database);
    stopped->Stop();
    try {
        ActionHandler bad(stopped);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "WorkerInputQueue cannnot be null");
    }
}

TEST_F(ActionHandlerTest, IdsAreTheLargestInUsePlusOne) {
    StoreRow(1, 10, NowSeconds() + 3600);
    StoreRow(5, 10, NowSeconds() + 3600);
    Build();
    EXPECT_TRUE(
        handler->LoadSchedulesInScheduler([](std::uint32_t, ActionParameters&) { return ModuleAction::Function(); }));
    std::promise<void> ran;
    handler->RunActionAsync(MakeAction(0, 10, [&] {
        ran.set_value();
        return ActionResponse();
    }));
    ran.get_future().wait();
    ASSERT_TRUE(Eventually([&] { return !handler->IsActionInSystem(6); }));  // released once processed
    EXPECT_EQ(handler->GetNextValidActionId(), 6u);
    EXPECT_EQ(handler->GetNextValidActionId(), 7u);
}

TEST_F(ActionHandlerTest, TheFirstIdIsOneAndAfterTheLastIdTheSmallestFreeOne) {
    StoreRow(4294967295u, 10, NowSeconds() + 3600);
    StoreRow(1, 10, NowSeconds() + 3600);
    StoreRow(2, 10, NowSeconds() + 3600);
    Build();
    handler->LoadSchedulesInScheduler([](std::uint32_t, ActionParameters&) { return ModuleAction::Function(); });
    EXPECT_EQ(handler->GetNextValidActionId(), 3u);
    EXPECT_EQ(handler->GetNextValidActionId(), 4u);

    StopAll();
    db.Sql("DELETE FROM ACTION_SYSTEM_SCHEDULES_PARAMETERS; DELETE FROM ACTION_SYSTEM_SCHEDULES;");
    Build();
    EXPECT_EQ(handler->GetNextValidActionId(), 1u);
}

TEST_F(ActionHandlerTest, ASynchronousCallLeavesNoIdAndAnAsynchronousOneIsReleasedAfterItsResponse) {
    Build();
    std::uint32_t seen = 0;
    const auto response = handler->RunAction(MakeAction(77, 3, [&] {
        ActionResponse r;
        r.SetMessage("ok");
        return r;
    }));
    EXPECT_EQ(response.GetActionId(), 1u);
    EXPECT_EQ(response.GetMessage(), "ok");
    EXPECT_FALSE(handler->IsActionInSystem(1));

    std::promise<void> release;
    auto opened = release.get_future().share();
    handler->RunActionAsync(MakeAction(0, 3, [&, opened] {
        seen = 1;
        opened.wait();
        return ActionResponse();
    }));
    EXPECT_TRUE(handler->IsActionInSystem(1));
    release.set_value();
    EXPECT_TRUE(Eventually([&] { return !handler->IsActionInSystem(1); }));
    EXPECT_EQ(seen, 1u);
}

TEST_F(ActionHandlerTest, APeriodicScheduleKeepsItsIdAndItsStoredRowFollowsItsRuns) {
    Build();
    std::atomic<int> runs{0};
    auto schedule = MakeSchedule(42, Now(), 0, 60, 900);
    schedule.SetFunction([&] {
        ++runs;
        return ActionResponse();
    });
    schedule.GetParameters().Set<std::int32_t>("n", 9);
    const auto id = handler->AddScheduledAction(schedule);
    ASSERT_EQ(id, 1u);  // the id it carried is replaced
    ASSERT_TRUE(Eventually([&] { return runs == 1; }));
    const auto next = std::to_string(NowSeconds() + 60);
    ASSERT_TRUE(Eventually([&] { return Rows() == "1|900|" + next + "|60"; })) << Rows();
    EXPECT_TRUE(handler->IsActionInSystem(1));
    EXPECT_EQ(db.Sql("SELECT count(*) FROM ACTION_SYSTEM_SCHEDULES_PARAMETERS"), "1");

    root.clock->Advance(60s);
    WakeClock();
    ASSERT_TRUE(Eventually([&] { return runs == 2; }));
    const auto later = std::to_string(NowSeconds() + 60);
    ASSERT_TRUE(Eventually([&] { return Rows() == "1|900|" + later + "|60"; })) << Rows();
    EXPECT_TRUE(handler->IsActionInSystem(1));

    EXPECT_TRUE(handler->DeleteScheduledAction(1));
    EXPECT_EQ(Rows(), "");
    EXPECT_FALSE(handler->DeleteScheduledAction(1));  // the id stays in use, the schedule is gone
}

TEST_F(ActionHandlerTest, AOneShotScheduleLeavesStoreAndIdsAfterItsRun) {
    Build();
    std::promise<void> ran;
    auto schedule = MakeSchedule(0, Now(), 0, 0, 901);
    schedule.SetFunction([&] {
        ran.set_value();
        return ActionResponse();
    });
    const auto id = handler->AddScheduledAction(schedule);
    ASSERT_NE(id, 0u);
    ran.get_future().wait();
    EXPECT_TRUE(Eventually([&] { return !handler->IsActionInSystem(id) && Rows().empty(); })) << Rows();
}

TEST_F(ActionHandlerTest, ADelayedActionWaitsInTheSchedulerUnstoredAndLeavesNoIdAfterItsRun) {
    Build();
    auto scheduler = dependencies->GetScheduler().lock();
    std::atomic<int> runs{0};
    const auto count = [&] {
        ++runs;
        return ActionResponse();
    };
    handler->RunActionAsyncAfter(MakeAction(55, 902, count), 10s);
    EXPECT_TRUE(handler->IsActionInSystem(1));  // a fresh id, not the one it carried
    ASSERT_NE(scheduler->GetSchedule(1), nullptr);
    EXPECT_EQ(scheduler->GetSchedule(1)->GetNextExecution(), Now() + 10s);
    EXPECT_EQ(scheduler->GetSchedule(1)->GetPeriodSeconds(), 0);
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(runs, 0);

    root.clock->Advance(10s);
    WakeClock();
    ASSERT_TRUE(Eventually([&] { return runs == 1; }));
    EXPECT_TRUE(Eventually([&] { return !handler->IsActionInSystem(1); }));
    EXPECT_EQ(scheduler->CountSchedules(), 0u);
    EXPECT_EQ(Rows(), "");

    // No delay: straight to the pool.
    handler->RunActionAsyncAfter(MakeAction(0, 903, count), 0s);
    EXPECT_EQ(scheduler->CountSchedules(), 0u);
    ASSERT_TRUE(Eventually([&] { return runs == 2; }));
}

TEST_F(ActionHandlerTest, LoadingSkipsIdZeroAndIdsInUse) {
    const auto later = NowSeconds() + 3600;
    StoreRow(0, 10, later);
    StoreRow(3, 30, later);
    StoreRow(4, 40, later);
    Build();
    for (int i = 0; i < 3; ++i) handler->GetNextValidActionId();  // 1, 2 and 3 in use
    std::vector<std::uint32_t> resolved;
    EXPECT_TRUE(handler->LoadSchedulesInScheduler([&](std::uint32_t code, ActionParameters& parameters) {
        resolved.push_back(code);
        EXPECT_EQ(parameters.Get<std::int32_t>("n"), static_cast<std::int32_t>(code));
        return ModuleAction::Function();
    }));
    EXPECT_EQ(resolved.size(), 3u);
    auto scheduler = dependencies->GetScheduler().lock();
    EXPECT_EQ(scheduler->CountSchedules(), 1u);
    ASSERT_TRUE(scheduler->GetSchedule(4));
    EXPECT_EQ(db.Sql("SELECT id FROM ACTION_SYSTEM_SCHEDULES ORDER BY id"), "3\n4");
    EXPECT_EQ(FindLogLines(root.LogFile(), "There is duplicated ActionId in DB :/ :/ :/ :/").size(), 2u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "ActionId cannot be 0 This will be delete it from db").size(), 1u);
}

TEST_F(ActionHandlerTest, AStoredNegativePeriodIsSkippedAndKept) {
    StoreRow(9, 10, NowSeconds() - 10, -5);
    StoreRow(10, 11, NowSeconds() + 3600, 60);
    Build();
    EXPECT_TRUE(
        handler->LoadSchedulesInScheduler([](std::uint32_t, ActionParameters&) { return ModuleAction::Function(); }));
    auto scheduler = dependencies->GetScheduler().lock();
    EXPECT_FALSE(scheduler->GetSchedule(9));
    EXPECT_TRUE(scheduler->GetSchedule(10));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Skipping stored schedule 9: negative period -5").size(), 1u);
    EXPECT_EQ(db.Sql("SELECT id FROM ACTION_SYSTEM_SCHEDULES ORDER BY id"), "9\n10");
}

TEST_F(ActionHandlerTest, AStoredScheduleWithoutHandlerRunsNothingAndIsDropped) {
    StoreRow(8, 12345, NowSeconds() - 10);
    Build();
    EXPECT_TRUE(
        handler->LoadSchedulesInScheduler([](std::uint32_t, ActionParameters&) { return ModuleAction::Function(); }));
    EXPECT_TRUE(Eventually([&] { return Rows().empty() && !handler->IsActionInSystem(8); })) << Rows();
}

TEST_F(ActionHandlerTest, RefusedAndUnknownRequestsChangeNothing) {
    Build();
    EXPECT_FALSE(handler->DeleteScheduledAction(12));
    EXPECT_FALSE(handler->LoadSchedulesInScheduler(nullptr));
    EXPECT_EQ(FindLogLines(root.LogFile(), "no resolver").size(), 1u);

    ActionResponse stray;
    stray.SetActionId(999);
    handler->OnNewActionResponseFromWorker(stray);
    const auto lines =
        FindLogLines(root.LogFile(), "error where is this ActionId: 999 from? It hasn't been registered before!!");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");

    EXPECT_EQ(handler->AddScheduledAction(MakeSchedule(0, Now() + 1h, 0, -5)), 0u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "negative period -5").size(), 1u);
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(handler->GetNextValidActionId(), 1u);
}

TEST_F(ActionHandlerTest, AScheduleThatCannotBeStoredIsScheduledInMemory) {
    Build();
    // Without its parameter table the store's transaction fails.
    ASSERT_EQ(db.Sql("DROP TABLE ACTION_SYSTEM_SCHEDULES_PARAMETERS; SELECT 'dropped';"), "dropped");
    auto schedule = MakeSchedule(0, Now() + 1h, 0, 60, 77);
    schedule.GetParameters().Set<std::int32_t>("n", 1);
    EXPECT_EQ(handler->AddScheduledAction(schedule), 1u);
    EXPECT_EQ(dependencies->GetScheduler().lock()->CountSchedules(), 1u);
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(
        FindLogLines(root.LogFile(), "Unable to store the schedule of action code 77; it is scheduled in memory only")
            .size(),
        1u);
    EXPECT_TRUE(handler->IsActionInSystem(1));
}

// The database on a file system of its own, filled up while tasks arrive.
class ActionHandlerOnAFullDisk : public ActionHandlerTest {
protected:
    ActionHandlerOnAFullDisk() : ActionHandlerTest(4 * 1024 * 1024) {}
};

TEST_F(ActionHandlerOnAFullDisk, APushedTaskRunsOnceAndAPeriodicOneIsStoredWhenSpaceIsBack) {
    Build();
    dataDisk->Fill();

    std::atomic<int> taskRuns{0}, periodicRuns{0};
    auto task = MakeSchedule(0, Now(), 0, 0, 32027);
    task.GetParameters().Set<std::int32_t>("task", 7);
    task.SetFunction([&] {
        ++taskRuns;
        return ActionResponse();
    });
    auto periodic = MakeSchedule(0, Now() + 30s, 0, 60, 902);
    periodic.GetParameters().Set<std::int32_t>("n", 2);
    periodic.SetFunction([&] {
        ++periodicRuns;
        return ActionResponse();
    });
    const auto taskId = handler->AddScheduledAction(task);
    const auto periodicId = handler->AddScheduledAction(periodic);
    ASSERT_NE(taskId, 0u);
    ASSERT_NE(periodicId, 0u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "it is scheduled in memory only").size(), 2u) << "the disk was full";

    ASSERT_TRUE(Eventually([&] { return taskRuns == 1 && !handler->IsActionInSystem(taskId); }));
    EXPECT_EQ(Rows(), "");

    dataDisk->Free();
    root.clock->Advance(30s);
    WakeClock();
    ASSERT_TRUE(Eventually([&] { return periodicRuns == 1; }));
    const auto next = std::to_string(NowSeconds() + 60);
    const auto stored = std::to_string(periodicId) + "|902|" + next + "|60";
    ASSERT_TRUE(Eventually([&] { return Rows() == stored; })) << Rows();

    // Nothing of the task is left to run again after a restart of the action system.
    StopAll();
    Build();
    std::vector<std::uint32_t> loaded;
    ASSERT_TRUE(handler->LoadSchedulesInScheduler([&](std::uint32_t code, ActionParameters&) {
        loaded.push_back(code);
        return ModuleAction::Function();
    }));
    EXPECT_EQ(loaded, std::vector<std::uint32_t>{902});
    EXPECT_EQ(taskRuns.load(), 1);
}

}  // namespace
