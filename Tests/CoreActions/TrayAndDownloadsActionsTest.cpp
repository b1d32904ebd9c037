#include "Base/Common/Entities/TrayIconInfo.h"
#include "Base/Common/Util/TextArchive.h"
#include "CORE/Actions/Service/FileProviderActions.h"
#include "CORE/Actions/Service/IncrementalWaiter.h"
#include "CORE/Actions/Service/ServiceTrayIconActions.h"
#include "Tests/CoreActions/CoreActionsTesting.h"
#include "Tests/CoreActions/GroupFactories.h"
#include "Tests/Support/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace Korvel::Testing;
using namespace Korvel::Common;
using Korvel::CORE::FileProviderActions;
using Korvel::CORE::IncrementalWaiter;
using Korvel::CORE::ServiceTrayIconActions;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

class TrayIconActionsTest : public CoreActionsFixture {
protected:
    void SetUp() override {
        Build(OneGroup(tray, [](auto dependencies, auto& map, auto facade, auto& mapper, auto manager) {
            return std::make_unique<ServiceTrayIconActions>(dependencies, map, facade, mapper, manager);
        }));
        IPCSessionData session;
        session.processId = 300;
        communication->SetUsers({{7, session}, {3, session}});
    }
    static std::string HideArchive() { return Serialize(TrayIconInfo{false, "Agent", "core.ico", "core.ico", ""}); }

    ServiceTrayIconActions* tray = nullptr;
};

TEST_F(TrayIconActionsTest, EverySessionGetsTheTextUnchanged) {
    const std::string archive = Serialize(TrayIconInfo{true, "Agent", "core.ico", "core.ico", "é menu"});
    ActionParameters parameters;
    parameters.Set<std::string>(ServiceTrayIconActions::PARAMETER_MESSAGE, archive);
    const auto response = Run(ServiceTrayIconActions::TRAY_ICON_STATUS, parameters);
    EXPECT_FALSE(response.GetMessage());
    const auto sent = communication->IpcSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], std::make_pair(IPCMessage(0, 32028, "message", archive), 3ull));
    EXPECT_EQ(sent[1], std::make_pair(IPCMessage(0, 32028, "message", archive), 7ull));
}

TEST_F(TrayIconActionsTest, TextsUpToTheLimitAreSentAndLongerOrMissingOnesRefused) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        bool sent;
        const char* logged;
    } const cases[] = {
        {"at the limit", std::string(65280, 'a'), true, nullptr},
        {"one byte more", std::string(65281, 'a'), false, "IPC Message is too long"},
        {"no text", std::nullopt, false, "PARAMETER_NAME ( message ) does not exists on action parameters"},
    };
    for (const auto& c : cases) {
        communication->SetUsers({{5, IPCSessionData()}});
        const auto before = communication->IpcSent().size();
        ActionParameters parameters;
        if (c.text) parameters.Set<std::string>(ServiceTrayIconActions::PARAMETER_MESSAGE, *c.text);
        EXPECT_FALSE(Run(ServiceTrayIconActions::TRAY_ICON_STATUS, parameters).GetMessage()) << c.name;
        EXPECT_EQ(communication->IpcSent().size() - before, c.sent ? 1u : 0u) << c.name;
        if (c.sent) {
            EXPECT_EQ(communication->IpcSent().back().first.paramValue.size(), c.text->size()) << c.name;
        }
        if (c.logged) {
            EXPECT_EQ(Logged(c.logged), 1u) << c.name;
        }
    }
}

TEST_F(TrayIconActionsTest, WithoutSessionsNothingIsSent) {
    communication->SetUsers({});
    ActionParameters parameters;
    parameters.Set<std::string>(ServiceTrayIconActions::PARAMETER_MESSAGE, HideArchive());
    EXPECT_FALSE(Run(ServiceTrayIconActions::TRAY_ICON_STATUS, parameters).GetMessage());
    EXPECT_TRUE(communication->IpcSent().empty());
}

TEST_F(TrayIconActionsTest, GoingAwayHidesTheIconInEverySessionAndGivesThemASecond) {
    actionSystem->Stop();
    module.reset();
    const auto sent = communication->IpcSent();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& [message, session] : sent) EXPECT_EQ(message, IPCMessage(0, 32028, "message", HideArchive()));
    EXPECT_EQ(root.sleeper->Sleeps(), std::vector<milliseconds>{milliseconds(1000)});
}

TEST_F(TrayIconActionsTest, GoingAwayAfterTheIpcSideIsGoneSkipsTheWait) {
    actionSystem->Stop();
    communication.reset();
    module.reset();
    EXPECT_EQ(Logged("Cannot send stop tray icon message"), 1u);
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
}

class DownloadsHousekeepingTest : public CoreActionsFixture {
protected:
    void SetUp() override {
        Build(OneGroup(files, [](auto dependencies, auto& map, auto, auto& mapper, auto manager) {
            return std::make_unique<FileProviderActions>(dependencies, map, mapper, manager);
        }));
    }
    /// A file under the downloads folder last written `age` ago.
    fs::path Aged(const fs::path& relative, std::chrono::hours age) {
        const fs::path file = downloads / relative;
        fs::create_directories(file.parent_path());
        WriteFile(file, "x");
        const auto when = root.clock->Now() - age;
        fs::last_write_time(file, std::chrono::file_clock::from_sys(when));
        return file;
    }

    fs::path downloads = root.ServiceDir("temp") / "Downloads";
    FileProviderActions* files = nullptr;
};

TEST_F(DownloadsHousekeepingTest, OldDownloadsAndOldInstallersGo) {
    using std::chrono::hours;
    struct Case {
        const char* file;
        hours age;
        bool kept;
    } const cases[] = {
        {"package.pkg", hours(169), false},
        {"recent.pkg", hours(167), true},
        {"Policies/old.json", hours(24 * 30), true},  // another sub-folder: never touched
        {"AgentInstaller/direct.pkg", hours(24 * 16), false},
        {"AgentInstaller/direct-new.pkg", hours(24 * 14), true},
        {"AgentInstaller/12/AgentInstaller.9.25.3.0.pkg", hours(24 * 16), false},
        {"AgentInstaller/13/AgentInstaller.9.25.4.0.pkg", hours(24 * 14), true},
        {"AgentKontrel/5/kontrel.pkg", hours(24 * 16), false},
        {"AgentKontrel/kontrel-new.pkg", hours(24 * 14), true},
    };
    for (const auto& c : cases) Aged(c.file, c.age);
    EXPECT_FALSE(Run(FileProviderActions::DELETE_OLD_DOWNLOADS).GetMessage());
    for (const auto& c : cases) EXPECT_EQ(fs::exists(downloads / c.file), c.kept) << c.file;
    EXPECT_FALSE(fs::exists(downloads / "AgentInstaller" / "12"));  // left empty
    EXPECT_FALSE(fs::exists(downloads / "AgentKontrel" / "5"));
    EXPECT_TRUE(fs::exists(downloads / "AgentInstaller" / "13"));
}

TEST_F(DownloadsHousekeepingTest, MissingFoldersAreNoFailure) {
    EXPECT_FALSE(Run(FileProviderActions::DELETE_OLD_DOWNLOADS).GetMessage());
    EXPECT_EQ(Logged("cleaning old downloads..."), 1u);
}

TEST(IncrementalWaiterTest, WaitsGrowByTheStepUpToTheMaximumAndASuccessClearsThem) {
    TestRoot root;
    IncrementalWaiter waiter(std::chrono::minutes(3), std::chrono::minutes(60));
    EXPECT_FALSE(waiter.ShouldWait());
    EXPECT_EQ(waiter.RemainingWait(), milliseconds(0));
    EXPECT_EQ(waiter.InitialIncremental(), std::chrono::minutes(3));
    std::vector<long> waits;
    for (int failure = 0; failure < 22; ++failure) {
        waiter.IncreaseWait();
        waits.push_back(std::chrono::duration_cast<std::chrono::minutes>(waiter.CurrentWait()).count());
    }
    std::vector<long> expected;
    for (long minutes = 3; minutes <= 60; minutes += 3) expected.push_back(minutes);
    expected.push_back(60);
    expected.push_back(60);
    EXPECT_EQ(waits, expected);

    waiter.Reset();
    waiter.IncreaseWait();
    EXPECT_TRUE(waiter.ShouldWait());
    EXPECT_EQ(waiter.RemainingWait(), milliseconds(180000));
    root.clock->Advance(milliseconds(179999));
    EXPECT_EQ(waiter.RemainingWait(), milliseconds(1));
    root.clock->Advance(milliseconds(1));
    EXPECT_FALSE(waiter.ShouldWait());
    waiter.IncreaseWait();
    waiter.Reset();
    EXPECT_FALSE(waiter.ShouldWait());
    EXPECT_EQ(waiter.RemainingWait(), milliseconds(0));
}

}  // namespace
