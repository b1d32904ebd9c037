// Short delayed one-shots and broadcasts over the real action system: the delay is kept by the
// scheduler, so the pool's workers stay free for every other module meanwhile.
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "CORE/ActionSystem/ActionSystem.h"
#include "Tests/CoreActionSystem/ActionSystemTesting.h"
#include "Tests/CoreActionSystem/ScheduleStoreTesting.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace {

using namespace Korvel::Common;
using Korvel::CORE::ActionSystem;
using Korvel::Testing::MakeAction;
using Korvel::Testing::OpenAgentDataBase;
using Korvel::Testing::TestRoot;
using namespace std::chrono_literals;

constexpr unsigned DELAYED = 7001;

/// A module whose handlers only record which code ran.
class Performer : public ActionPerformerBase {
public:
    explicit Performer(std::weak_ptr<ModuleDependencies> dependencies)
        : ActionPerformerBase(
              TABULO,
              [this](unsigned code, const ActionParameters& p) {
                  return ActionPerformerBase::GetAction(code, p, _map);
              },
              std::move(dependencies)) {
        _map[DELAYED] = [this](ActionParameters&) { return Record(DELAYED); };
        _map[BROADCAST_ACTION] = [this](ActionParameters& parameters) {
            return Record(parameters.Get<std::uint32_t>(PARAMETER_BROADCAST_ACTION_CODE));
        };
    }

    std::vector<unsigned> Runs() {
        std::lock_guard lock(_mutex);
        return _runs;
    }
    /// Waits (real time, a bound for a broken test only) until `count` handlers have run.
    bool WaitForRuns(std::size_t count) {
        std::unique_lock lock(_mutex);
        return _ran.wait_for(lock, 10s, [&] { return _runs.size() >= count; });
    }

private:
    ActionResponse Record(unsigned code) {
        std::lock_guard lock(_mutex);
        _runs.push_back(code);
        _ran.notify_all();
        return ActionResponse();
    }

    ActionMap _map;
    std::mutex _mutex;
    std::condition_variable _ran;
    std::vector<unsigned> _runs;
};

struct DelayedCase {
    const char* name;
    std::chrono::seconds delay;
    bool broadcast;
};

class DelayedActionsTest : public testing::TestWithParam<DelayedCase> {
protected:
    void SetUp() override {
        Korvel::Testing::LogAtLevel(4);
        root.hostFacts->hardwareThreads = 2;  // the smallest pool
        // A delay slept on a worker would hold it for real (bounded for a broken build).
        root.sleeper->OnSleep([released = released](std::chrono::milliseconds duration) {
            if (duration >= 1s) released.wait_for(20s);
        });
        system = std::make_shared<ActionSystem>(db.database, stopFlag);
        system->ForceSchedulesLoaded();
        dependencies = std::make_shared<ModuleDependencies>(
            system, AgentConfigurationInfo(), db.database, std::weak_ptr<ICommunicationSystem>(),
            std::weak_ptr<IModule>(), std::weak_ptr<IIdentificationSystem>(), SERVICE_MODE);
        performer = std::make_unique<Performer>(dependencies);
    }
    void TearDown() override {
        release.set_value();
        system->Stop();
    }

    void QueueDelayed() {
        if (GetParam().broadcast) {
            ActionParameters parameters;
            performer->BroadcastAction(DELAYED, parameters, GetParam().delay);
        } else {
            performer->RunOneShotAction(DELAYED, GetParam().delay, nullptr);
        }
    }
    /// Runs an action of nobody's delay; true when it ran within 5 s.
    bool UnrelatedActionRuns() {
        auto ran = std::make_shared<std::promise<void>>();
        auto done = ran->get_future();
        system->RunActionAsync(MakeAction(0, 5, [ran] {
            ran->set_value();
            return ActionResponse();
        }));
        return done.wait_for(5s) == std::future_status::ready;
    }
    /// Moves the clock and returns once a thread (the scheduler's clock) has looked at the new time
    /// and gone back to waiting.
    void Advance(std::chrono::milliseconds duration) {
        const auto begun = root.clock->WaitsBegun();
        root.clock->Advance(duration);
        root.clock->WaitForWaitsBegun(begun + 1);
    }
    bool SleptTheDelay() const {
        for (const auto sleep : root.sleeper->Sleeps())
            if (sleep >= 1s) return true;
        return false;
    }

    TestRoot root;
    OpenAgentDataBase db{root};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::shared_ptr<std::atomic<bool>> stopFlag = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<ActionSystem> system;
    std::shared_ptr<ModuleDependencies> dependencies;
    std::unique_ptr<Performer> performer;
};

TEST_P(DelayedActionsTest, MorePendingDelaysThanWorkersLeaveTheWorkersFreeAndRunInTime) {
    for (int i = 0; i < 3; ++i) QueueDelayed();
    EXPECT_TRUE(UnrelatedActionRuns());
    EXPECT_TRUE(UnrelatedActionRuns());
    EXPECT_FALSE(SleptTheDelay());

    Advance(GetParam().delay - 1s);
    EXPECT_TRUE(performer->Runs().empty());
    Advance(1s);
    ASSERT_TRUE(performer->WaitForRuns(3));
    EXPECT_EQ(performer->Runs(), (std::vector<unsigned>{DELAYED, DELAYED, DELAYED}));
    // Kept in memory only, as the queued action of old: nothing is stored to run after a restart.
    EXPECT_EQ(db.Sql("SELECT count(*) FROM ACTION_SYSTEM_SCHEDULES"), "0");
    EXPECT_TRUE(UnrelatedActionRuns());
}

TEST_P(DelayedActionsTest, AStopWithDelaysPendingReturnsAtOnceAndNothingRunsLater) {
    for (int i = 0; i < 3; ++i) QueueDelayed();
    auto stopped = std::async(std::launch::async, [this] { return system->Stop(); });
    ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(stopped.get());

    root.clock->Advance(GetParam().delay + 1s);
    ASSERT_TRUE(system->Start());
    system->ForceSchedulesLoaded();
    root.clock->Advance(GetParam().delay + 1s);
    EXPECT_TRUE(UnrelatedActionRuns());
    EXPECT_TRUE(performer->Runs().empty());
    EXPECT_FALSE(SleptTheDelay());
}

INSTANTIATE_TEST_SUITE_P(ShortDelays, DelayedActionsTest,
                         testing::Values(DelayedCase{"OneShot", 30s, false}, DelayedCase{"Broadcast", 15s, true}),
                         [](const testing::TestParamInfo<DelayedCase>& info) { return info.param.name; });

}  // namespace
