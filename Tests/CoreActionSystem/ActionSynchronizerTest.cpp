#include "Base/Common/Util/Logger.h"
#include "CORE/ActionSystem/ActionSynchronizer.h"
#include "CORE/ActionSystem/ActionsQueue.h"
#include "CORE/ActionSystem/ActionsResponseQueue.h"
#include "CORE/ActionSystem/Worker.h"
#include "Tests/CoreActionSystem/ActionSystemTesting.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace {

using Korvel::Common::ActionResponse;
using Korvel::Common::Logger;
using Korvel::Common::ModuleAction;
using Korvel::CORE::ActionsQueue;
using Korvel::CORE::ActionsResponseQueue;
using Korvel::CORE::ActionSynchronizer;
using Korvel::CORE::IWorkerInputQueue;
using Korvel::CORE::Worker;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::MakeAction;
using Korvel::Testing::RecordingWorker;
using Korvel::Testing::TestRoot;
using namespace std::chrono_literals;

// Collects the responses nobody waited for.
class Unclaimed {
public:
    void operator()(ActionResponse response) {
        std::lock_guard lock(_mutex);
        _ids.push_back(response.GetActionId());
        _changed.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, 5s, [&] { return _ids.size() >= count; });
    }
    std::vector<std::uint32_t> Ids() {
        std::lock_guard lock(_mutex);
        return _ids;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::uint32_t> _ids;
};

class ActionSynchronizerTest : public testing::Test {
protected:
    void SetUp() override {
        Logger::GetInstance()->SetLogNameAndLevel();
        root.hostFacts->hardwareThreads = 2;
        worker = std::make_shared<Worker>(actions, responses);
        synchronizer =
            std::make_unique<ActionSynchronizer>(worker, responses, [this](ActionResponse r) { unclaimed(r); });
    }
    void TearDown() override {
        synchronizer.reset();
        worker.reset();
    }

    TestRoot root;
    std::shared_ptr<ActionsQueue> actions = std::make_shared<ActionsQueue>();
    std::shared_ptr<ActionsResponseQueue> responses = std::make_shared<ActionsResponseQueue>();
    std::shared_ptr<Worker> worker;
    Unclaimed unclaimed;
    std::unique_ptr<ActionSynchronizer> synchronizer;
};

TEST_F(ActionSynchronizerTest, RunActionBlocksForItsOwnResponse) {
    auto action = MakeAction(4, 9, [] {
        ActionResponse response;
        response.GetTable().AddRow();
        response.GetTable().AddCellToLastRow(std::int32_t{5});
        return response;
    });
    const auto response = synchronizer->RunAction(action);
    EXPECT_TRUE(action.IsSynchronous());
    EXPECT_EQ(response.GetActionId(), 4u);
    EXPECT_EQ(response.GetTable().CountRows(), 1u);

    auto failing = MakeAction(5, 9, []() -> ActionResponse { throw std::runtime_error("broken"); });
    const auto failed = synchronizer->RunAction(failing);
    EXPECT_EQ(failed.GetActionId(), 5u);
    EXPECT_EQ(failed.GetMessage(), "broken");
    EXPECT_TRUE(unclaimed.Ids().empty());
}

TEST_F(ActionSynchronizerTest, IdZeroIsRefusedAndNothingIsPushed) {
    auto recording = std::make_shared<RecordingWorker>();
    auto ownResponses = std::make_shared<ActionsResponseQueue>();
    ActionSynchronizer own(recording, ownResponses, nullptr);
    auto action = MakeAction(0);
    try {
        own.RunAction(action);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Invalid parameter, Action id cannot be 0");
    }
    EXPECT_TRUE(recording->Pushed().empty());
}

TEST_F(ActionSynchronizerTest, ASecondCallWithAWaitedForIdIsRefused) {
    std::promise<void> started, release;
    auto releaseFuture = release.get_future().share();
    auto first = std::async(std::launch::async, [&] {
        auto action = MakeAction(8, 1, [&, releaseFuture] {
            started.set_value();
            releaseFuture.wait();
            return ActionResponse();
        });
        return synchronizer->RunAction(action);
    });
    started.get_future().wait();
    auto again = MakeAction(8, 1, [] { return ActionResponse(); });
    try {
        synchronizer->RunAction(again);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Invalid parameter, actionId is duplicated");
    }
    release.set_value();
    EXPECT_EQ(first.get().GetActionId(), 8u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Invalid parameter, actionId is duplicated").at(0).level, "ERR");
}

TEST_F(ActionSynchronizerTest, UnclaimedResponsesReachTheCallbackOnceEach) {
    worker->push(MakeAction(21, 1, [] { return ActionResponse(); }));
    worker->push(MakeAction(22, 1));
    ASSERT_TRUE(unclaimed.WaitFor(2));
    auto sync = MakeAction(23, 1, [] { return ActionResponse(); });
    synchronizer->RunAction(sync);
    auto ids = unclaimed.Ids();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{21, 22}));
}

TEST_F(ActionSynchronizerTest, StopReleasesABlockedCallerAndLaterCallsReturnAtOnce) {
    std::promise<void> started, release;
    auto releaseFuture = release.get_future().share();
    std::shared_ptr<void> opener(nullptr, [&](void*) {  // the action ends however the test ends
        try {
            release.set_value();
        } catch (const std::future_error&) {
        }
    });
    auto blocked = std::async(std::launch::async, [&] {
        auto action = MakeAction(30, 1, [&, releaseFuture] {
            started.set_value();
            releaseFuture.wait();
            return ActionResponse();
        });
        return synchronizer->RunAction(action);
    });
    started.get_future().wait();
    synchronizer->Stop();
    ASSERT_EQ(blocked.wait_for(5s), std::future_status::ready);
    const auto response = blocked.get();
    EXPECT_EQ(response.GetActionId(), 0u);
    EXPECT_FALSE(response.GetMessage().has_value());

    auto late = MakeAction(31, 1, [] { return ActionResponse(); });
    EXPECT_EQ(synchronizer->RunAction(late).GetActionId(), 0u);
    EXPECT_FALSE(FindLogLines(root.LogFile(), "ActionSynchronizer Stoping. Aborting action 31").empty());
    synchronizer->Stop();
    opener.reset();
    synchronizer.reset();
}

TEST_F(ActionSynchronizerTest, ConstructionNeedsBothQueues) {
    std::weak_ptr<IWorkerInputQueue> noWorker;
    std::weak_ptr<ActionsResponseQueue> noResponses;
    try {
        ActionSynchronizer bad(noWorker, responses, nullptr);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Invalid action queue");
    }
    try {
        ActionSynchronizer bad(worker, noResponses, nullptr);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Invalid response queue");
    }
}

}  // namespace
