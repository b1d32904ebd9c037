// The user process's tray-icon action: which process it starts for an icon, the description file
// it hands that process, and which process a hide may signal (fake command runner and process table).
#include "Base/Common/Entities/TrayIconInfo.h"
#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/TextArchive.h"
#include "CORE/Actions/User/UserTrayIconActions.h"
#include "CORE/Business/ConfigurationManagerUser.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <boost/serialization/string.hpp>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace Korvel;
using namespace Korvel::CORE;
namespace fs = std::filesystem;

const char* const TRAY_PROFILE = R"({"profile":"42","communication":{"port":"9025"}})";

std::string TrayArchive(bool show, const std::string& type) {
    return Common::Serialize(Common::TrayIconInfo{show, type, "core.ico", "core.ico", "sent tooltip"});
}

class UserTrayIconActionsTest : public ::testing::Test {
protected:
    UserTrayIconActionsTest()
        : manager(std::make_shared<ConfigurationManagerUser>(TRAY_PROFILE)),
          dependencies(std::make_shared<Common::ModuleDependencies>(
              std::weak_ptr<Common::IActionSystem>(), manager->GetCopy(), std::weak_ptr<Common::IDataBase>(),
              std::weak_ptr<Common::ICommunicationSystem>(), std::weak_ptr<Common::IModule>(),
              std::weak_ptr<Common::IIdentificationSystem>(), Common::USER_MODE)) {
        fs::create_directories(root.ServiceDir("logs"));
        Testing::LogAtLevel(6);
        Testing::WriteFile(TrayProgram(), "#!/bin/sh\n");
        Testing::WriteFile(root.Bin() / "other", "#!/bin/sh\n");
        root.processTable->processes = {{700, "Korvel.Agent.NuclixService", TrayProgram()},
                                        {701, "other", root.Bin() / "other"},
                                        {4242, "self", TrayProgram()}};
        Answer("Agent", 0);
        actions = std::make_unique<UserTrayIconActions>(dependencies, map, nullptr, nullptr, manager);
    }

    // What starting the tray process of `type` answers.
    void Answer(const std::string& type, int status) {
        root.commandRunner->Answer(
            TrayProgram().string() + " agent-icon --file=" + Description(type).string() + " --port=9026", "", status);
    }
    fs::path TrayProgram() const { return root.Bin() / "Korvel.Agent.NuclixService"; }
    fs::path Description(const std::string& type) const {
        return root.Home() / "Korvel" / "Korvel AGENT 9" / "temp" / ("com.korvel.agent9." + type + "-4242");
    }
    void Run(const std::string& archive) {
        Common::ActionParameters parameters;
        parameters.Set("message", wxString::FromUTF8(archive));
        map.at(32028)(parameters);
    }
    std::size_t Logged(const std::string& text) const { return Testing::FindLogLines(root.LogFile(), text).size(); }
    using Sent = std::vector<std::pair<std::uint64_t, int>>;
    /// The signals sent so far, in order: pid and signal.
    Sent SignalsSent() const {
        Sent sent;
        for (const auto& signal : root.processTable->Signals()) sent.emplace_back(signal.pid, signal.signal);
        return sent;
    }

    Testing::TestRoot root;
    std::shared_ptr<ConfigurationManagerUser> manager;
    std::shared_ptr<Common::ModuleDependencies> dependencies;
    Common::ActionPerformerBase::ActionMap map;
    std::unique_ptr<UserTrayIconActions> actions;
};

TEST_F(UserTrayIconActionsTest, TwoShowsStartOneTrayProcessWithAPrivateDescription) {
    Run(TrayArchive(true, "Agent"));
    Run(TrayArchive(true, "Agent"));
    const auto started = root.commandRunner->CommandLines();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, TrayProgram().string());
    EXPECT_EQ(started[0].arguments,
              (std::vector<std::string>{"agent-icon", "--file=" + Description("Agent").string(), "--port=9026"}));
    EXPECT_EQ(fs::status(Description("Agent")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(Description("Agent").parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    const auto written = Common::Deserialize<Common::TrayIconInfo>(Testing::ReadFile(Description("Agent")));
    EXPECT_EQ(written,
              (Common::TrayIconInfo{true, "Agent", "core.ico", "core.ico", "Korvel Agent " + GetAgentVersion()}));

    // A hide of a type never shown signals nothing; the shown one gets SIGTERM, then SIGKILL 2 s later.
    Run(TrayArchive(false, "Other"));
    EXPECT_TRUE(root.processTable->Signals().empty());
    Testing::WriteFile(Description("Agent").string() + ".pid", "700\n");
    Run(TrayArchive(false, "Agent"));
    EXPECT_EQ(SignalsSent(), (Sent{{700, SIGTERM}, {700, SIGKILL}}));
    EXPECT_EQ(root.sleeper->Sleeps(), (std::vector<std::chrono::milliseconds>{std::chrono::seconds(2)}));
    // Hidden: the next show starts a process again.
    Run(TrayArchive(true, "Agent"));
    EXPECT_EQ(root.commandRunner->CommandLines().size(), 2u);
}

TEST_F(UserTrayIconActionsTest, AHideSignalsTheProcessStartedForTheTypeNotTheOneThePidFileNames) {
    root.processTable->processes.push_back({702, "Korvel.Agent.NuclixService", TrayProgram()});
    root.commandRunner->SetStartedPid(702);
    Run(TrayArchive(true, "Agent"));
    Testing::WriteFile(Description("Agent").string() + ".pid", "700\n");  // another tray process
    Run(TrayArchive(false, "Agent"));
    EXPECT_EQ(SignalsSent(), (Sent{{702, SIGTERM}, {702, SIGKILL}}));

    // The started pid passes the same checks: one that is no longer a tray process of ours (here
    // another program, ours, a group) is never signalled, whatever the file says.
    for (const std::uint64_t pid : {701u, 4242u, 1u}) {
        root.commandRunner->SetStartedPid(pid);
        Run(TrayArchive(true, "Agent"));
        Run(TrayArchive(false, "Agent"));
        EXPECT_EQ(root.processTable->Signals().size(), 2u) << pid;
    }
    EXPECT_EQ(Logged("is not a tray icon process"), 3u);

    // Processes still shown when the actions go are stopped the same way.
    root.commandRunner->SetStartedPid(702);
    Run(TrayArchive(true, "Agent"));
    actions.reset();
    EXPECT_EQ(root.processTable->Signals().size(), 4u);
    EXPECT_EQ(root.processTable->Signals().back().pid, 702u);
}

TEST_F(UserTrayIconActionsTest, AFailedStartLeavesTheTypeAbsentSoTheNextShowRetries) {
    root.commandRunner->Answer(
        TrayProgram().string() + " agent-icon --file=" + Description("Agent").string() + " --port=9026", "", 1);
    Run(TrayArchive(true, "Agent"));
    EXPECT_EQ(Logged("Unable to start the tray icon process"), 1u);
    Run(TrayArchive(true, "Agent"));
    EXPECT_EQ(root.commandRunner->CommandLines().size(), 2u);
}

TEST_F(UserTrayIconActionsTest, ABadDescriptionOrTypeIsRefusedAndTheNextOneWorks) {
    EXPECT_ANY_THROW(Run("not an archive"));
    for (const std::string& type : std::vector<std::string>{"", "../x", "a b", std::string(33, 'a'), "Agent\n"})
        EXPECT_ANY_THROW(Run(TrayArchive(true, type))) << type;
    EXPECT_EQ(Logged("The tray icon type is not a valid name"), 5u);
    EXPECT_TRUE(root.commandRunner->CommandLines().empty());
    Answer(std::string(32, 'a'), 0);
    Run(TrayArchive(true, std::string(32, 'a')));  // the lock was released each time
    EXPECT_EQ(root.commandRunner->CommandLines().size(), 1u);
}

TEST_F(UserTrayIconActionsTest, OnlyATrayProcessOfOursIsEverSignalled) {
    const char* const numbers[] = {"0", "1", "-1", "4294967295", "text", "4242", "701", "99999"};
    std::size_t errors = 0;
    for (const auto* number : numbers) {
        Run(TrayArchive(true, "Agent"));
        Testing::WriteFile(Description("Agent").string() + ".pid", number);
        Run(TrayArchive(false, "Agent"));
        EXPECT_TRUE(root.processTable->Signals().empty()) << number;
        EXPECT_EQ(Logged("is not a tray icon process") + Logged("Couldn't find a valid PID"), ++errors) << number;
    }
    fs::remove(Description("Agent").string() + ".pid");
    Run(TrayArchive(true, "Agent"));
    Run(TrayArchive(false, "Agent"));
    EXPECT_EQ(Logged("Couldn't find a valid PID"), 1u);
    EXPECT_TRUE(root.processTable->Signals().empty());
}

}  // namespace
