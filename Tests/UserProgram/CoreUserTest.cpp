// The user process's core on the fake sleeper: its start sequence with the fixture modules of
// products 1 and 6, the end of the process when a module never loads, a stop or a failure in the
// middle of the sequence, the tray-icon request from the profile, and its configuration manager.
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Entities/TrayIconInfo.h"
#include "Base/Common/Util/TextArchive.h"
#include "CORE/Business/ConfigurationManagerUser.h"
#include "CORE/Core/CoreUser.h"
#include "Tests/CoreModuleSystem/ModuleTesting.h"
#include "Tests/CoreRuntime/CoreRuntimeTesting.h"
#include "Tests/Support/FakeCoreFactory.h"
#include "Tests/UserProgram/UserCoreTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using core_runtime_testing::Eventually;
using Korvel::CORE::CoreUser;
using Korvel::Testing::FakeCoreFactory;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::ModuleRoot;

const char* const PROFILE = R"({"profile":"42","communication":{"port":"9025"}})";
const char* const PROFILE_WITH_ICON = R"({"profile":"42","showIcon":true,"communication":{"port":"9025"}})";
const char* const PROFILE_WITHOUT_ICON = R"({"profile":"42","showIcon":false,"communication":{"port":"9025"}})";

/// A user core whose start flag a test resets.
class TestCore : public CoreUser {
public:
    using CoreUser::CoreUser;
    static void ForgetInitialized() { _fullyInitialized = false; }
};

class CoreUserTest : public testing::Test, public ModuleRoot {
protected:
    // The start flag and the shared database layer are the process's: a test begins without either.
    void SetUp() override {
        TestCore::ForgetInitialized();
        Korvel::Common::V2::DataBase::Close();
        std::filesystem::create_directories(root.ServiceDir("logs"));
        Korvel::Testing::LogAtLevel(6);
        root.commandRunner->Answer("pgrep Korvel.Agent", "", 1);
        factory->coreModule->alsoOwn = {32028};
    }
    void TearDown() override { Korvel::Common::V2::DataBase::Close(); }

    /// The fixture modules of products 1 and 6 beside the executable (6 only with `withMetering`).
    void PlaceModules(bool withMetering = true) const {
        Place("FixtureOne", "Korvel.Agent.Tabulo.Library.so");
        if (withMetering) Place("FixtureSix", "Korvel.Agent.Meterix.Library.so");
    }
    /// Whether the log holds the needles in this order.
    bool InOrder(const std::vector<std::string>& needles) const {
        const auto lines = Korvel::Testing::ReadLogLines(root.LogFile());
        std::size_t at = 0;
        for (const auto& needle : needles) {
            while (at < lines.size() && lines[at].find(needle) == std::string::npos) ++at;
            if (at == lines.size()) {
                ADD_FAILURE() << "missing or out of order: " << needle;
                return false;
            }
            ++at;
        }
        return true;
    }
    std::unique_ptr<TestCore> Started(const std::string& profile = PROFILE) {
        auto core = std::make_unique<TestCore>(profile, factory);
        core->Start();
        return core;
    }

    std::shared_ptr<FakeCoreFactory> factory = std::make_shared<FakeCoreFactory>();
};

TEST_F(CoreUserTest, EachModuleIsInitialisedAfterItsWaitAndBeforeTheNextOne) {
    PlaceModules();
    // What had run when each sleep began.
    struct Seen {
        std::chrono::milliseconds sleep;
        std::size_t asset, metering;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    root.sleeper->OnSleep([&](std::chrono::milliseconds duration) {
        const Seen now{duration, Count("Fixture 1 ran 32012"), Count("Fixture 6 ran 32012")};
        std::lock_guard lock(mutex);
        seen.push_back(now);
    });
    auto core = Started();
    ASSERT_TRUE(Eventually([] { return CoreUser::CheckInitialized(); }));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].sleep, 5s);
        EXPECT_EQ(seen[0].asset + seen[0].metering, 0u);
        EXPECT_EQ(seen[1].sleep, 5s);
        EXPECT_EQ(seen[1].asset, 1u) << "product 1's initialisation ends before the second wait";
        EXPECT_EQ(seen[1].metering, 0u);
    }
    EXPECT_EQ(Count("Fixture 1 ran 32012"), 1u);
    EXPECT_EQ(Count("Fixture 6 ran 32012"), 1u);
    EXPECT_EQ(Count("ran 32010"), 0u) << "no broadcast in the user process";
    EXPECT_TRUE(InOrder({"Create CoreBase as User", "NUCLIX Agent starting", "Create ActionSystem",
                         "Create core module this is the main module in the system",
                         "PostStart: Update ModuleValidator in CoreModule transfer the ownership",
                         "About to validate module TABULO", "Attempt 1. TABULO", "About to init module TABULO",
                         "Fixture 1 ran 32012", "About to validate module METERIX", "Attempt 1. METERIX",
                         "About to init module METERIX", "Fixture 6 ran 32012",
                         "CoreUser Internal Tasks created, this should happend only the first time",
                         "By agent profile the icon is not displayed.", "NUCLIX User started"}));
    EXPECT_TRUE(factory->CoreModule()->actionsInitialized);
    EXPECT_TRUE(factory->CoreModule()->HasValidator());
    EXPECT_EQ(Count("Unable to start CoreBase as User"), 0u);
    // The core's own database is private: the flag of the first start is set at every start.
    core.reset();
    Korvel::Common::V2::DataBase::Close();
    TestCore::ForgetInitialized();
    root.sleeper->OnSleep({});
    factory = std::make_shared<FakeCoreFactory>();
    auto again = Started();
    ASSERT_TRUE(Eventually([] { return CoreUser::CheckInitialized(); }));
    EXPECT_EQ(Count("CoreUser Internal Tasks created, this should happend only the first time"), 2u);
    EXPECT_EQ(Count("CoreUser Internal Task already created"), 0u);
}

// Forked only: the child reads the fixture's root and the parent reads its log.
TEST_F(CoreUserTest, AModuleThatNeverLoadsEndsTheProcessAfterFiveAttempts) {
    GTEST_FLAG_SET(death_test_style, "fast");
    PlaceModules(false);
    EXPECT_EXIT(Korvel::Testing::StartAndRunUntilSigterm([&] { return std::make_unique<TestCore>(PROFILE, factory); }),
                testing::ExitedWithCode(255), "");
    std::vector<std::string> attempts;
    for (auto message : Messages("Attempt ")) {
        message = message.substr(message.find("Attempt "));
        attempts.push_back(message.substr(0, message.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(attempts, (std::vector<std::string>{"Attempt 1. TABULO", "Attempt 1. METERIX", "Attempt 2. METERIX",
                                                  "Attempt 3. METERIX", "Attempt 4. METERIX", "Attempt 5. METERIX"}));
    const auto missing = FindLogLines(root.LogFile(), "No module available METERIX!");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].level, "ERR");
    EXPECT_TRUE(InOrder({"Fixture 1 ran 32012", "Attempt 5. METERIX", "No module available METERIX!",
                         "About to kill user process", "About to exit due to SIGTERM"}));
    EXPECT_EQ(FindLogLines(root.LogFile(), "About to kill user process").at(0).level, "ERR");
    EXPECT_EQ(Count("CoreUser Internal Task"), 0u);
    EXPECT_EQ(Count("NUCLIX User started"), 0u);
}

TEST_F(CoreUserTest, AStopDuringTheModuleWaitsEndsTheSequenceAfterThatStep) {
    PlaceModules();
    std::atomic<TestCore*> target{nullptr};
    std::atomic<bool> stopped{false};
    root.sleeper->OnSleep([&](std::chrono::milliseconds) {
        if (auto* core = target.load(); core && !stopped.exchange(true)) core->Stop();
    });
    auto core = std::make_unique<TestCore>(PROFILE_WITH_ICON, factory);
    target = core.get();
    core->Start();
    ASSERT_TRUE(Eventually([] { return CoreUser::CheckInitialized(); })) << "a stopped sequence counts as done";
    EXPECT_TRUE(stopped.load());
    // The waiting step runs to its end; none after it starts.
    EXPECT_TRUE(InOrder({"NUCLIX Agent stopping", "Attempt 1. TABULO", "Attempt 1. METERIX"}));
    EXPECT_EQ(Count("CoreUser Internal Task"), 0u);
    EXPECT_EQ(Count("Icon ToolTipMessage"), 0u);
    EXPECT_EQ(Count("NUCLIX User started"), 0u);
    for (const auto& [code, broadcast] : factory->CoreModule()->Ran()) EXPECT_NE(code, 32028u);
}

TEST_F(CoreUserTest, AFailingStepIsLoggedAndLeavesTheProcessRunningUninitialised) {
    PlaceModules();
    factory->coreModuleWithoutGroups = true;
    auto core = Started();
    ASSERT_TRUE(Eventually([&] { return Count("check compilation") > 0; }));
    core.reset();  // the start thread has ended: the destructor joins it
    const auto lines = FindLogLines(root.LogFile(), "Unable to start CoreBase as User in PostStart Method!");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
    EXPECT_EQ(Messages("This Agent is running but won't be doing anything at all").size(), 1u);
    const auto cause = FindLogLines(root.LogFile(), "Unable to start user-mode, there are no actions in the module");
    ASSERT_EQ(cause.size(), 1u);
    EXPECT_EQ(cause[0].level, "ERR");
    EXPECT_TRUE(InOrder({"Unable to start CoreBase as User in PostStart Method!",
                         "Unable to start user-mode, there are no actions in the module, check compilation"}));
    EXPECT_FALSE(CoreUser::CheckInitialized());
    EXPECT_EQ(Count("Library found"), 0u);
    EXPECT_EQ(Count("Attempt 1."), 0u);
    EXPECT_EQ(Count("NUCLIX User started"), 0u);
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
}

TEST_F(CoreUserTest, AProfileThatShowsTheIconAsksForItWithoutWaitingForIt) {
    PlaceModules();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex mutex;
    std::vector<std::string> archives;
    factory->coreModule->onRun = [&](unsigned code, const Korvel::Common::ActionParameters& parameters) {
        if (code != 32028) return;
        Korvel::Common::ActionParameters copy = parameters;
        {
            std::lock_guard lock(mutex);
            archives.push_back(copy.Get<wxString>("message").utf8_string());
        }
        released.wait_for(30s);
    };
    auto core = Started(PROFILE_WITH_ICON);
    // The sequence ends while the tray action still runs.
    ASSERT_TRUE(Eventually([] { return CoreUser::CheckInitialized(); }));
    EXPECT_EQ(Count("NUCLIX User started"), 1u);
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard lock(mutex);
        return !archives.empty();
    }));
    release.set_value();
    core.reset();
    ASSERT_EQ(archives.size(), 1u);
    const auto icon = Korvel::Common::Deserialize<Korvel::Common::TrayIconInfo>(archives[0]);
    EXPECT_EQ(icon, (Korvel::Common::TrayIconInfo{true, "Agent", "core.ico", "core.ico", "Korvel Agent 9.25.2.2"}));
    const auto tooltip = Messages("Icon ToolTipMessage - ");
    ASSERT_EQ(tooltip.size(), 1u);
    EXPECT_NE(tooltip[0].find("Icon ToolTipMessage - Korvel Agent 9.25.2.2"), std::string::npos);
    EXPECT_EQ(Count("By agent profile the icon is not displayed."), 0u);
}

TEST_F(CoreUserTest, AProfileWithoutTheIconOrWithItOffAsksForNothing) {
    PlaceModules();
    for (const char* profile : {PROFILE, PROFILE_WITHOUT_ICON}) {
        Korvel::Common::V2::DataBase::Close();
        TestCore::ForgetInitialized();
        factory = std::make_shared<FakeCoreFactory>();
        factory->coreModule->alsoOwn = {32028};
        const auto before = Count("By agent profile the icon is not displayed.");
        auto core = Started(profile);
        ASSERT_TRUE(Eventually([] { return CoreUser::CheckInitialized(); })) << profile;
        const auto module = factory->CoreModule();
        core.reset();
        const auto lines = FindLogLines(root.LogFile(), "By agent profile the icon is not displayed.");
        ASSERT_EQ(lines.size(), before + 1) << profile;
        EXPECT_EQ(lines.back().level, "WRN");
        for (const auto code : module->Asked()) EXPECT_NE(code, 32028u) << profile;
    }
    EXPECT_EQ(Count("Icon ToolTipMessage"), 0u);
}

TEST(ConfigurationManagerUserTest, AnUpdateChangesTheDocumentAndKeepsTheStartUpText) {
    Korvel::Testing::TestRoot root;
    std::filesystem::create_directories(root.ServiceDir("logs"));
    Korvel::Testing::LogAtLevel(5);
    Korvel::CORE::ConfigurationManagerUser manager(PROFILE);
    EXPECT_EQ(manager.GetCopy().profile, 42u);
    EXPECT_TRUE(manager.Update(R"({"profile":"77","showIcon":true,"communication":{"port":"9100"}})"));
    EXPECT_EQ(manager.GetCopy().profile, 77u);
    EXPECT_EQ(manager.GetCopy().showIcon, std::optional<bool>(true));
    EXPECT_EQ(manager.GetRaw(), PROFILE);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Updating configuration.").at(0).level, "INF");

    // Every other slot answers nothing and says so, each at its level.
    const std::pair<std::function<bool()>, const char*> slots[] = {
        {[&] { return manager.SetLastModificationDate({}); }, "ERR"},
        {[&] { return manager.SetProfileIdBeforeUpdateByConsole(5); }, "ERR"},
        {[&] { return manager.DeleteProfileIdBeforeUpdateByConsole(); }, "ERR"},
        {[&] { return manager.UpdateProfileIdForInventory(5); }, "INF"},
        {[&] { return manager.GetLastModificationDate().has_value(); }, "ERR"},
        {[&] { return manager.GetProfileIdBeforeUpdateByConsole().has_value(); }, "ERR"},
    };
    std::size_t index = 0;
    for (const auto& [slot, level] : slots) {
        EXPECT_FALSE(slot()) << index;
        const auto lines = FindLogLines(root.LogFile(), "Not implemented by User");
        ASSERT_EQ(lines.size(), index + 1);
        EXPECT_EQ(lines.back().level, level) << index;
        ++index;
    }
    EXPECT_EQ(manager.GetCopy().profile, 77u);
}

}  // namespace
