#include "CORE/ActionSystem/ActionSystem.h"
#include "CORE/ActionSystem/ActionSystemDependencies.h"
#include "CORE/ActionSystem/DataSource.h"
#include "Tests/CoreActionSystem/ActionSystemTesting.h"
#include "Tests/CoreActionSystem/ScheduleStoreTesting.h"
#include "Tests/Support/LogLines.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>

namespace {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::ActionTimePoint;
using Korvel::Common::ModuleAction;
using Korvel::Common::Schedule;
using Korvel::CORE::ActionSystem;
using Korvel::CORE::ActionSystemDependencies;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::MakeAction;
using Korvel::Testing::MakeSchedule;
using Korvel::Testing::OpenAgentDataBase;
using Korvel::Testing::TestRoot;
using namespace std::chrono_literals;

ModuleAction::Function Answer(const std::string& message) {
    return [message] {
        ActionResponse response;
        response.SetMessage(message);
        return response;
    };
}

Korvel::Common::ActionFunctionResolver NoFunctions() {
    return [](std::uint32_t, ActionParameters&) { return ModuleAction::Function(); };
}

class ActionSystemTest : public testing::Test {
protected:
    void SetUp() override { Korvel::Testing::LogAtLevel(4); }

    ActionTimePoint Now() const { return std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now()); }
    std::size_t Count(const std::string& text) const { return FindLogLines(root.LogFile(), text).size(); }

    TestRoot root;
    OpenAgentDataBase db{root};
    std::shared_ptr<std::atomic<bool>> stopFlag = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(ActionSystemTest, BeforeTheSchedulesAreLoadedOnlyTheFirstConfigurationDownloadRuns) {
    ActionSystem system(db.database, stopFlag);
    const auto first = system.RunAction(MakeAction(0, 512, Answer("profile")));
    EXPECT_EQ(first.GetActionId(), 1u);
    EXPECT_EQ(first.GetMessage(), "profile");

    std::atomic<bool> ran{false};
    const auto other = system.RunAction(MakeAction(0, 513, Answer("no")));
    EXPECT_EQ(other.GetActionId(), 0u);
    EXPECT_FALSE(other.GetMessage());
    system.RunActionAsync(MakeAction(0, 5, [&] {
        ran = true;
        return ActionResponse();
    }));
    system.RunActionAsyncAfter(MakeAction(0, 6, Answer("no")), 1s);
    EXPECT_EQ(system.AddScheduledAction(MakeSchedule(0, Now())), 0u);
    EXPECT_FALSE(system.DeleteScheduledAction(1));
    const auto warnings = FindLogLines(root.LogFile(), "Schedules from db haven't been loaded");
    ASSERT_EQ(warnings.size(), 5u);
    EXPECT_EQ(warnings[0].level, "WRN");

    EXPECT_TRUE(system.LoadSchedulesInScheduler(NoFunctions()));
    EXPECT_FALSE(system.LoadSchedulesInScheduler(NoFunctions()));  // once only
    EXPECT_EQ(system.RunAction(MakeAction(0, 513, Answer("yes"))).GetMessage(), "yes");
    system.Stop();
    EXPECT_FALSE(ran);
}

TEST_F(ActionSystemTest, TheCoresStopFlagRefusesEverything) {
    ActionSystem system(db.database, stopFlag);
    system.ForceSchedulesLoaded();
    *stopFlag = true;
    EXPECT_EQ(system.RunAction(MakeAction(0, 512, Answer("x"))).GetActionId(), 0u);
    system.RunActionAsync(MakeAction(0, 5, Answer("x")));
    system.RunActionAsyncAfter(MakeAction(0, 6, Answer("x")), 1s);
    EXPECT_EQ(system.AddScheduledAction(MakeSchedule(0, Now() + 1h)), 0u);
    EXPECT_FALSE(system.DeleteScheduledAction(1));
    EXPECT_FALSE(system.LoadSchedulesInScheduler(NoFunctions()));
    EXPECT_EQ(Count("Action system is stopped"), 6u);
    EXPECT_EQ(db.Sql("SELECT count(*) FROM ACTION_SYSTEM_SCHEDULES"), "0");

    stopFlag.reset();
    EXPECT_THROW(system.RunAction(MakeAction(0, 512)), std::bad_weak_ptr);
}

TEST_F(ActionSystemTest, StartAndStopChangeNothingTwiceAndARestartBeginsAgain) {
    ActionSystem system(db.database, stopFlag);
    EXPECT_FALSE(system.Start());
    system.ForceSchedulesLoaded();
    EXPECT_FALSE(system.LoadSchedulesInScheduler(NoFunctions()));
    EXPECT_NE(system.AddScheduledAction(MakeSchedule(0, Now() + 1h)), 0u);
    EXPECT_TRUE(system.Stop());
    EXPECT_FALSE(system.Stop());
    EXPECT_EQ(system.RunAction(MakeAction(0, 512)).GetActionId(), 0u);
    EXPECT_EQ(Count("Action system is stopped"), 1u);

    EXPECT_TRUE(system.Start());
    EXPECT_EQ(system.RunAction(MakeAction(0, 513)).GetActionId(), 0u);  // schedules not loaded again yet
    EXPECT_EQ(system.RunAction(MakeAction(0, 512)).GetActionId(), 1u);
    EXPECT_TRUE(system.LoadSchedulesInScheduler(NoFunctions()));
    EXPECT_EQ(system.RunAction(MakeAction(0, 513)).GetActionId(), 2u);  // id 1 belongs to the reloaded schedule
}

TEST_F(ActionSystemTest, StopReleasesABlockedCallerAndReturnsAfterThePoolIsJoined) {
    root.hostFacts->hardwareThreads = 4;
    ActionSystem system(db.database, stopFlag);
    std::promise<void> started, release;
    auto opened = release.get_future().share();
    std::shared_ptr<void> opener(nullptr, [&](void*) { release.set_value(); });
    auto blocked = std::async(std::launch::async, [&] {
        return system.RunAction(MakeAction(0, 512, [&, opened] {
            started.set_value();
            opened.wait();
            return Answer("late")();
        }));
    });
    started.get_future().wait();
    auto stopping = std::async(std::launch::async, [&] { return system.Stop(); });
    ASSERT_EQ(blocked.wait_for(5s), std::future_status::ready);
    const auto response = blocked.get();
    EXPECT_EQ(response.GetActionId(), 0u);
    EXPECT_FALSE(response.GetMessage());
    // The running action still holds one pool thread: Stop waits for it.
    EXPECT_EQ(stopping.wait_for(50ms), std::future_status::timeout);
    opener.reset();
    ASSERT_EQ(stopping.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(stopping.get());
    EXPECT_EQ(Count("<<Thread fnc finished"), 4u);
}

TEST_F(ActionSystemTest, StopWaitsForACallInFlightAndRefusesNewOnes) {
    ActionSystem system(db.database, stopFlag);
    system.ForceSchedulesLoaded();
    ASSERT_NE(system.AddScheduledAction(MakeSchedule(0, Now() + 1h, 0, 0, 77)), 0u);
    ASSERT_TRUE(system.Stop());
    ASSERT_TRUE(system.Start());

    // In flight: a load whose resolver waits for the test.
    std::promise<void> resolving, releaseLoad;
    auto loadReleased = releaseLoad.get_future().share();
    std::atomic<bool> stopReturned{false};
    std::atomic<bool> stopReturnedDuringTheLoad{false};
    auto loading = std::async(std::launch::async, [&] {
        return system.LoadSchedulesInScheduler([&, loadReleased](std::uint32_t, ActionParameters&) {
            resolving.set_value();
            loadReleased.wait();
            stopReturnedDuringTheLoad = stopReturned.load();
            return ModuleAction::Function();
        });
    });
    resolving.get_future().wait();
    // A waiting synchronous caller: Stop releases it once it has closed the gate.
    std::promise<void> running, releaseAction;
    auto actionReleased = releaseAction.get_future().share();
    auto blocked = std::async(std::launch::async, [&] {
        return system.RunAction(MakeAction(0, 512, [&, actionReleased] {
            running.set_value();
            actionReleased.wait();
            return Answer("late")();
        }));
    });
    running.get_future().wait();

    auto stopping = std::async(std::launch::async, [&] {
        const bool stopped = system.Stop();
        stopReturned = true;
        return stopped;
    });
    EXPECT_EQ(blocked.get().GetActionId(), 0u);  // released: the gate is closed from here on
    releaseAction.set_value();                   // the pool can be joined
    const auto refusedBefore = Count("Action system is stopped");
    EXPECT_EQ(system.RunAction(MakeAction(0, 512, Answer("new"))).GetActionId(), 0u);
    EXPECT_EQ(system.AddScheduledAction(MakeSchedule(0, Now() + 2h)), 0u);
    EXPECT_EQ(Count("Action system is stopped"), refusedBefore + 2);
    EXPECT_EQ(stopping.wait_for(0s), std::future_status::timeout);  // the load is still in flight

    releaseLoad.set_value();
    EXPECT_TRUE(loading.get());
    EXPECT_TRUE(stopping.get());
    EXPECT_FALSE(stopReturnedDuringTheLoad);
}

TEST_F(ActionSystemTest, SchedulesSurviveARestartOverTheSameFile) {
    const auto start = Now();
    std::uint32_t periodic = 0, later = 0;
    {
        ActionSystem first(db.database, stopFlag);
        first.LoadSchedulesInScheduler(NoFunctions());
        auto schedule = MakeSchedule(0, start + 10min + 300ms, 120, 600, 1077);
        schedule.GetParameters().Set<bool>("a", true);
        schedule.GetParameters().Set<float>("b", 3.5f);
        schedule.GetParameters().Set<wxString>("c", wxString::FromUTF8("ü"));
        periodic = first.AddScheduledAction(schedule);
        later = first.AddScheduledAction(MakeSchedule(0, start + 2h, 0, 0, 31));
        EXPECT_EQ(periodic, 1u);
        EXPECT_EQ(later, 2u);
        first.Stop();
    }
    // A stored row with id 0 is deleted at load, not scheduled.
    db.Sql("INSERT INTO ACTION_SYSTEM_SCHEDULES VALUES (0, 5, 0, 0, 0, 0);");

    ActionSystem second(db.database, stopFlag);
    std::map<std::uint32_t, ActionParameters> resolved;
    ASSERT_TRUE(second.LoadSchedulesInScheduler([&](std::uint32_t code, ActionParameters& parameters) {
        resolved[code] = parameters;
        return ModuleAction::Function();
    }));
    ASSERT_EQ(resolved.size(), 3u);
    auto& p = resolved.at(1077);
    EXPECT_EQ(p.Get<bool>("a"), true);
    EXPECT_EQ(p.Get<float>("b"), 3.5f);
    EXPECT_EQ(p.Get<wxString>("c"), wxString::FromUTF8("ü"));
    EXPECT_EQ(db.Sql("SELECT id FROM ACTION_SYSTEM_SCHEDULES ORDER BY id"), "1\n2");
    const auto seconds = [](ActionTimePoint t) {
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
    };
    EXPECT_EQ(db.Sql("SELECT action_code, next_execution, expiration_seconds, period_seconds FROM "
                     "ACTION_SYSTEM_SCHEDULES WHERE id = 1"),
              "1077|" + seconds(start + 10min) + "|120|600");
    // The loaded ids are in use: the next schedule gets 3, and deleting a loaded one works.
    EXPECT_EQ(second.AddScheduledAction(MakeSchedule(0, start + 3h)), 3u);
    EXPECT_TRUE(second.DeleteScheduledAction(later));
    EXPECT_EQ(db.Sql("SELECT id FROM ACTION_SYSTEM_SCHEDULES ORDER BY id"), "1\n3");
}

TEST_F(ActionSystemTest, CallsRacingAStopAllReturn) {
    ActionSystem system(db.database, stopFlag);
    system.ForceSchedulesLoaded();
    std::atomic<bool> go{true};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            while (go) {
                system.RunAction(MakeAction(0, 5, Answer("x")));
                system.RunActionAsync(MakeAction(0, 6, Answer("y")));
                if (t == 0) system.DeleteScheduledAction(system.AddScheduledAction(MakeSchedule(0, Now() + 1h)));
            }
        });
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(system.Stop());
    EXPECT_TRUE(system.Start());
    system.ForceSchedulesLoaded();
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(system.Stop());
    go = false;
    for (auto& caller : callers) caller.join();
}

TEST(ActionSystemAssemblyTest, WithoutDatabaseNothingStarts) {
    TestRoot root;
    Korvel::Testing::LogAtLevel(4);
    std::weak_ptr<Korvel::Common::IDataBase> none;
    try {
        ActionSystemDependencies dependencies(none);
        ADD_FAILURE();
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "ActionSystemDependencies Unable to start without a db connection");
    }
    EXPECT_TRUE(FindLogLines(root.LogFile(), "Thread fnc started").empty());
}

TEST(ActionSystemAssemblyTest, StopEndsThePoolAndTheClock) {
    TestRoot root;
    Korvel::Testing::LogAtLevel(4);
    OpenAgentDataBase db{root};
    root.hostFacts->hardwareThreads = 3;
    ActionSystemDependencies dependencies(db.database);
    EXPECT_FALSE(dependencies.GetWorkerInputQueue().expired());
    EXPECT_FALSE(dependencies.GetSchedulerClock().expired());
    EXPECT_EQ(FindLogLines(root.LogFile(), "SchedulerClock Clock armed").size(), 1u);
    dependencies.Stop();
    dependencies.Stop();
    EXPECT_TRUE(dependencies.GetWorkerInputQueue().expired());
    EXPECT_TRUE(dependencies.GetScheduler().expired());
    EXPECT_TRUE(dependencies.GetDataSource().expired());
    EXPECT_EQ(FindLogLines(root.LogFile(), "<<Thread fnc finished").size(), 3u);
}

}  // namespace
