#include "CORE/ActionSystem/ActionSystem.h"
#include "CORE/Core/CoreBase.h"
#include "CORE/Core/RegisterManager.h"
#include "Tests/CoreActionSystem/ScheduleStoreTesting.h"
#include "Tests/Support/FakeCommunicationSystem.h"
#include "Tests/Support/FakeConfigurationManager.h"
#include "Tests/Support/LogLines.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace {

using Korvel::CORE::RegisterManager;
using Korvel::Testing::FakeCommunicationSystem;
using Korvel::Testing::FakeConfigurationManager;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::OpenAgentDataBase;
using Korvel::Testing::TestRoot;
using namespace std::chrono_literals;

/// Lets a test say that the core's start sequence has ended.
struct InitializedCore : Korvel::CORE::CoreBase {
    static void MarkInitialized() { _fullyInitialized = true; }
    static void Forget() { _fullyInitialized = false; }
};

class RegisterManagerTest : public testing::Test {
protected:
    void SetUp() override { Korvel::Testing::LogAtLevel(5); }
    void TearDown() override { InitializedCore::Forget(); }

    std::unique_ptr<RegisterManager> Manager() {
        return std::make_unique<RegisterManager>(communication, configuration, db.database,
                                                 [this](bool accepted) { results.push_back(accepted); });
    }
    /// Waits (real time, bounded) until the thread has begun its `cycles`-th wait between cycles.
    void AwaitCycleEnd(std::uint64_t waits) { ASSERT_TRUE(root.clock->WaitForWaitsBegun(waits)); }
    std::size_t Count(const std::string& text) const { return FindLogLines(root.LogFile(), text).size(); }

    TestRoot root;
    OpenAgentDataBase db{root};
    std::shared_ptr<FakeCommunicationSystem> communication = std::make_shared<FakeCommunicationSystem>();
    std::shared_ptr<FakeConfigurationManager> configuration = std::make_shared<FakeConfigurationManager>();
    std::vector<bool> results;
};

TEST_F(RegisterManagerTest, ACycleTriesTheNodesUntilOneAcceptsAndStoresTheDateOnce) {
    communication->ScriptRegister({false, true, true});
    auto manager = Manager();
    ASSERT_TRUE(manager->Start());
    AwaitCycleEnd(1);
    EXPECT_EQ(communication->RegisterAttempts(), 2u);
    EXPECT_TRUE(manager->HasRegisteredBefore());
    for (int count : {1, 2})
        EXPECT_EQ(Count("About to register to the communitacion node - size of communitacion nodes list 3 - count " +
                        std::to_string(count)),
                  1u);
    EXPECT_EQ(Count("count 3"), 0u);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_EQ(db.Sql("select count(*) from REGISTERMANAGER where name = 'LastRegistredDate'"), "1");
    EXPECT_EQ(
        db.Sql("select value from REGISTERMANAGER where name = 'LastRegistredDate'"),
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(root.clock->Now().time_since_epoch()).count()));
    EXPECT_TRUE(manager->Stop());
}

TEST_F(RegisterManagerTest, ACycleRefusedEverywhereMakesOneAttemptPerNode) {
    auto manager = Manager();
    ASSERT_TRUE(manager->Start());
    AwaitCycleEnd(1);
    EXPECT_EQ(communication->RegisterAttempts(), 3u);
    EXPECT_FALSE(manager->HasRegisteredBefore());
    EXPECT_EQ(db.Sql("select count(*) from REGISTERMANAGER"), "0");
}

TEST_F(RegisterManagerTest, TheNextCycleBeginsOneRegistrationPeriodLater) {
    const struct {
        std::chrono::minutes setting;
        std::chrono::seconds wait;
        bool warned;
    } cases[] = {{10min, 600s, false}, {5min, 300s, false}, {0min, 60s, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.count());
        TestRoot own;
        Korvel::Testing::LogAtLevel(5);
        OpenAgentDataBase ownDb(own);
        auto ownCommunication = std::make_shared<FakeCommunicationSystem>();
        ownCommunication->SetNodeCount(1);
        auto ownConfiguration = std::make_shared<FakeConfigurationManager>();
        ownConfiguration->Configuration().communication.registerPeriod = c.setting;
        RegisterManager manager(ownCommunication, ownConfiguration, ownDb.database, nullptr);
        ASSERT_TRUE(manager.Start());
        ASSERT_TRUE(own.clock->WaitForWaitsBegun(1));
        // A later configuration changes nothing until the next start.
        ownConfiguration->Configuration().communication.registerPeriod = 1min;
        own.clock->Advance(c.wait - 1s);
        ASSERT_TRUE(own.clock->WaitForWaitsBegun(2));
        EXPECT_EQ(ownCommunication->RegisterAttempts(), 1u);
        own.clock->Advance(1s);
        ASSERT_TRUE(own.clock->WaitForWaitsBegun(3));
        EXPECT_EQ(ownCommunication->RegisterAttempts(), 2u);
        EXPECT_EQ(FindLogLines(own.LogFile(), "Register period of").size(), c.warned ? 1u : 0u);
        manager.Stop();
    }
}

TEST_F(RegisterManagerTest, StopBetweenCyclesReturnsAtOnceAndOnlyOnce) {
    auto manager = Manager();
    ASSERT_TRUE(manager->Start());
    AwaitCycleEnd(1);
    EXPECT_FALSE(manager->Start());
    EXPECT_EQ(
        FindLogLines(root.LogFile(), "Unable to start RegisterModule it's already running or is starting")[0].level,
        "ERR");
    EXPECT_TRUE(manager->Stop());
    EXPECT_EQ(Count("Register thread finished"), 1u);
    EXPECT_FALSE(manager->Stop());
    EXPECT_EQ(Count("Already stopped"), 1u);
    EXPECT_EQ(communication->RegisterAttempts(), 3u);
}

TEST_F(RegisterManagerTest, TheStoredCoreSchedulesAreCheckedOnlyOnceTheCoreHasStarted) {
    {
        // The action system makes the schedule store; it stays empty.
        auto stopFlag = std::make_shared<std::atomic<bool>>(false);
        Korvel::CORE::ActionSystem system(db.database, stopFlag);
        system.Stop();
    }
    communication->SetNodeCount(1);
    const auto base = root.clock->WaitsBegun();  // the action system's own waits
    auto manager = Manager();
    ASSERT_TRUE(manager->Start());
    AwaitCycleEnd(base + 1);
    EXPECT_EQ(Count("Reload Core actions Agent"), 0u);
    InitializedCore::MarkInitialized();
    root.clock->Advance(5min);
    AwaitCycleEnd(base + 2);
    const auto warnings = FindLogLines(root.LogFile(), "Reload Core actions Agent 0");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, "WRN");
}

TEST_F(RegisterManagerTest, AFailingAttemptBlocksThePushChannels) {
    communication->SetNodeCount(1);
    communication->ScriptRegister({{false, "connection reset"}});
    auto manager = Manager();
    ASSERT_TRUE(manager->Start());
    AwaitCycleEnd(1);
    const auto errors =
        FindLogLines(root.LogFile(), "Communication error while trying to Register ex: connection reset");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, "ERR");
    EXPECT_EQ(communication->CoreCalls(), std::vector<std::string>{"BlockedClients(1)"});
    EXPECT_FALSE(manager->HasRegisteredBefore());
}

TEST_F(RegisterManagerTest, MissingPartsMakeNoAttempt) {
    {
        // No node address: the cycle runs without an attempt.
        communication->SetNodeCount(0);
        auto manager = Manager();
        ASSERT_TRUE(manager->Start());
        AwaitCycleEnd(1);
        EXPECT_EQ(communication->RegisterAttempts(), 0u);
        EXPECT_EQ(Count("Log level set to: 5"), 1u);
    }
    {
        // No configuration manager: no start, nothing to stop.
        RegisterManager manager(communication, std::weak_ptr<Korvel::CORE::IConfigurationManager>(), db.database,
                                nullptr);
        EXPECT_FALSE(manager.Start());
        EXPECT_EQ(FindLogLines(root.LogFile(), "Unable to start RegisterModule without configuration manager")[0].level,
                  "ERR");
        EXPECT_FALSE(manager.Stop());
    }
    EXPECT_THROW(
        RegisterManager(std::weak_ptr<Korvel::CORE::ICoreCommunicationSystem>(), configuration, db.database, nullptr),
        std::bad_weak_ptr);
}

TEST_F(RegisterManagerTest, TheUncalledHelpersTouchTheConfigurationAndEndTheUserProcesses) {
    auto manager = Manager();
    const auto config = root.Bin() / "agent.config";
    std::ofstream(config) << "{}";
    std::filesystem::last_write_time(config, std::filesystem::file_time_type{});
    manager->TouchConfigFile();
    const auto expected =
        std::chrono::file_clock::from_sys(std::chrono::floor<std::chrono::seconds>(root.clock->Now()));
    EXPECT_EQ(std::filesystem::last_write_time(config), expected);
    std::filesystem::remove(config);
    EXPECT_THROW(manager->TouchConfigFile(), std::filesystem::filesystem_error);

    Korvel::Common::IPCSessionData alice;
    alice.userName = "alice";
    alice.processId = 501;
    Korvel::Common::IPCSessionData bob;
    bob.userName = "bob";
    bob.processId = 502;
    communication->SetUsers({{7, bob}, {3, alice}});
    manager->CloseAllUsers();
    std::vector<std::pair<std::uint64_t, int>> signals;
    for (const auto& sent : root.processTable->Signals()) signals.emplace_back(sent.pid, sent.signal);
    EXPECT_EQ(signals, (std::vector<std::pair<std::uint64_t, int>>{
                           {501, SIGTERM}, {501, SIGKILL}, {502, SIGTERM}, {502, SIGKILL}}));
    EXPECT_EQ(Count("About to close user process with pid 501, and userName alice"), 1u);
}

}  // namespace
