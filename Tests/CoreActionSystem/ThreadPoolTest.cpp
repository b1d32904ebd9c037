#include "Base/Common/Util/Logger.h"
#include "CORE/ActionSystem/ActionsQueue.h"
#include "CORE/ActionSystem/ActionsResponseQueue.h"
#include "CORE/ActionSystem/ThreadPool.h"
#include "CORE/ActionSystem/Worker.h"
#include "Tests/CoreActionSystem/ActionSystemTesting.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <set>
#include <stdexcept>
#include <system_error>

namespace {

using Korvel::Common::ActionResponse;
using Korvel::Common::Logger;
using Korvel::Common::ModuleAction;
using Korvel::CORE::ActionsQueue;
using Korvel::CORE::ActionsResponseQueue;
using Korvel::CORE::ThreadPool;
using Korvel::CORE::Worker;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::MakeAction;
using Korvel::Testing::TestRoot;
using namespace std::chrono_literals;

// Host facts that give every thread its own kernel number, as the host does.
class ThreadNumberFacts : public Korvel::Testing::FakeHostFacts {
public:
    std::uint32_t CurrentThreadNumber() const override { return static_cast<std::uint32_t>(gettid()); }
};

class ThreadPoolTest : public testing::Test {
protected:
    void SetUp() override { Logger::GetInstance()->SetLogNameAndLevel(); }

    ActionResponse NextResponse() {
        ActionResponse response;
        EXPECT_TRUE(responses->pop(response, 5s)) << "no response within 5 s";
        return response;
    }

    TestRoot root;
    std::shared_ptr<ActionsQueue> actions = std::make_shared<ActionsQueue>();
    std::shared_ptr<ActionsResponseQueue> responses = std::make_shared<ActionsResponseQueue>();
};

TEST_F(ThreadPoolTest, PoolSizeIsTheHardwareThreadCountButAtLeastTwo) {
    for (const auto& [hardware, expected] :
         std::vector<std::pair<unsigned, unsigned>>{{0, 2}, {1, 2}, {2, 2}, {3, 3}, {8, 8}}) {
        SCOPED_TRACE(hardware);
        std::filesystem::remove(root.LogFile());
        root.hostFacts->hardwareThreads = hardware;
        { Worker worker(actions, responses); }
        const auto sizeLines = FindLogLines(root.LogFile(), "About to create thread pool with size of ");
        ASSERT_EQ(sizeLines.size(), 1u);
        EXPECT_EQ(sizeLines[0].message, "About to create thread pool with size of " + std::to_string(expected));
        std::set<std::string> names;
        for (const auto& line : FindLogLines(root.LogFile(), "Thread fnc started")) {
            EXPECT_EQ(line.level, "INF");
            names.insert(line.thread.substr(0, line.thread.find(' ')));
        }
        std::set<std::string> wanted;
        for (unsigned i = 0; i < expected; ++i) wanted.insert("TH:POOL<" + std::to_string(i) + ">");
        EXPECT_EQ(names, wanted);
        EXPECT_EQ(FindLogLines(root.LogFile(), "<<Thread fnc finished").size(), expected);
        responses->clear();
    }
}

TEST_F(ThreadPoolTest, ThreadIdsAreDistinctAndCompleteWhenTheConstructorReturns) {
    auto services = Korvel::Common::Platform::Current();
    services.hostFacts = std::make_shared<ThreadNumberFacts>();
    Korvel::Common::Platform::Replace(services);
    ThreadPool pool(actions, responses, 8);
    const auto ids = pool.GetThreadsIds();
    ASSERT_EQ(ids.size(), 8u);
    EXPECT_EQ(std::set<std::uint32_t>(ids.begin(), ids.end()).size(), 8u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), static_cast<std::uint32_t>(gettid())), 0);
}

TEST_F(ThreadPoolTest, EveryOutcomeBecomesAResponseWithTheActionsId) {
    struct Case {
        std::string name;
        ModuleAction::Function function;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases{
        {"runtime error", []() -> ActionResponse { throw std::runtime_error("x"); }, "x"},
        {"system error",
         []() -> ActionResponse { throw std::system_error(std::error_code(2, std::generic_category()), "opening"); },
         std::string("Exception generic:2. ") +
             std::system_error(std::error_code(2, std::generic_category()), "opening").what()},
        {"integer", []() -> ActionResponse { throw 7; }, "Unknown exception caught by ThreadPool"},
        {"other id",
         [] {
             ActionResponse response;
             response.SetActionId(999);
             response.GetTable().AddRow();
             return response;
         },
         std::nullopt},
        {"no function", nullptr, std::nullopt},
    };
    ThreadPool pool(actions, responses, 2);
    std::uint32_t id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pool.AddAction(MakeAction(++id, 5, c.function));
        const auto response = NextResponse();
        EXPECT_EQ(response.GetActionId(), id);
        EXPECT_EQ(response.GetMessage(), c.message);
        if (c.message) {
            const auto errors = FindLogLines(root.LogFile(), *c.message);
            ASSERT_FALSE(errors.empty());
            EXPECT_EQ(errors.back().level, "ERR");
        }
    }
    // Both threads are still there after all the failures.
    std::promise<void> gate;
    auto opened = gate.get_future().share();
    for (std::uint32_t n = 1; n <= 2; ++n)
        pool.AddAction(MakeAction(100 + n, 5, [opened] {
            opened.wait();
            return ActionResponse();
        }));
    gate.set_value();
    std::set<std::uint32_t> done{NextResponse().GetActionId(), NextResponse().GetActionId()};
    EXPECT_EQ(done, (std::set<std::uint32_t>{101, 102}));
}

TEST_F(ThreadPoolTest, StopMakesEachIdleThreadPushOneEmptyResponseAndABusyOneOnlyItsOwn) {
    auto pool = std::make_unique<ThreadPool>(actions, responses, 3);
    std::promise<void> started, release;
    auto releaseFuture = release.get_future();
    pool->AddAction(MakeAction(7, 5, [&] {
        started.set_value();
        releaseFuture.wait();
        ActionResponse response;
        response.SetMessage("done");
        return response;
    }));
    started.get_future().wait();
    auto joining = std::async(std::launch::async, [&] { pool->JoinAll(false); });
    EXPECT_EQ(joining.wait_for(50ms), std::future_status::timeout);  // the busy thread is still running
    release.set_value();
    joining.get();
    std::multiset<std::uint32_t> ids;
    ActionResponse response;
    while (responses->pop(response, 0ms)) ids.insert(response.GetActionId());
    EXPECT_EQ(ids, (std::multiset<std::uint32_t>{0, 0, 7}));

    pool->JoinAll(true);  // a second call only traces
    pool.reset();
    EXPECT_EQ(FindLogLines(root.LogFile(), "join thread id ").size(), 3u);
    EXPECT_EQ(responses->size(), 0u);
}

TEST_F(ThreadPoolTest, TwoThreadsRunTwoActionsAtOnceAndWaitAllAwaitsTheThird) {
    ThreadPool pool(actions, responses, 2);
    std::promise<void> release;
    auto opened = release.get_future().share();
    std::atomic<int> started{0};
    std::atomic<bool> thirdStarted{false};
    for (std::uint32_t id = 1; id <= 2; ++id)
        pool.AddAction(MakeAction(id, 5, [&, opened] {
            ++started;
            opened.wait();
            return ActionResponse();
        }));
    pool.AddAction(MakeAction(3, 5, [&] {
        thirdStarted = true;
        return ActionResponse();
    }));
    while (started < 2) std::this_thread::yield();
    auto waiting = std::async(std::launch::async, [&] { pool.WaitAll(); });
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    EXPECT_FALSE(thirdStarted);
    release.set_value();
    EXPECT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(thirdStarted);
    std::set<std::uint32_t> ids;
    for (int i = 0; i < 3; ++i) ids.insert(NextResponse().GetActionId());  // pushed just after the count drops
    EXPECT_EQ(ids, (std::set<std::uint32_t>{1, 2, 3}));
}

TEST_F(ThreadPoolTest, ActionsLeftInAReleasedQueueAreDroppedAndTheDestructorReturns) {
    auto pool = std::make_unique<ThreadPool>(actions, responses, 1);
    std::promise<void> started, release;
    auto releaseFuture = release.get_future();
    pool->AddAction(MakeAction(1, 5, [&] {
        started.set_value();
        releaseFuture.wait();
        return ActionResponse();
    }));
    started.get_future().wait();
    std::atomic<int> ranLater{0};
    for (std::uint32_t id = 2; id <= 3; ++id)
        pool->AddAction(MakeAction(id, 5, [&] {
            ++ranLater;
            return ActionResponse();
        }));
    actions.reset();
    pool->AddAction(MakeAction(4, 5, [&] {  // no queue any more: dropped, not counted
        ++ranLater;
        return ActionResponse();
    }));
    release.set_value();
    auto destroying = std::async(std::launch::async, [&] { pool.reset(); });
    ASSERT_EQ(destroying.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(ranLater, 0);
    std::multiset<std::uint32_t> ids;
    ActionResponse response;
    while (responses->pop(response, 0ms)) ids.insert(response.GetActionId());
    EXPECT_EQ(ids.count(1), 1u);
    EXPECT_EQ(ids.count(2) + ids.count(3) + ids.count(4), 0u);
}

TEST_F(ThreadPoolTest, ResponsesAreDroppedWhenTheResponseQueueIsGone) {
    ThreadPool pool(actions, responses, 2);
    std::weak_ptr<ActionsResponseQueue> watch = responses;
    responses.reset();
    std::promise<void> ran;
    pool.AddAction(MakeAction(1, 5, [&] {
        ran.set_value();
        return ActionResponse();
    }));
    EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
    pool.WaitAll();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
