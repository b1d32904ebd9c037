// The remote administration's services (1007, 1010, 1045, 1008, 1009), unsupported requests,
// sessions (1024, 1023), power (1026, 1025) and clock (1032). Nothing here logs anyone out, restarts,
// shuts down or sets a clock: the system's tools are answered by the fake command runner.
#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Modules/TABULO/Actions/Mac/RemoteAdministration.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/PeerProcess.h"
#include "Tests/Tabulo/RemoteAdministrationTesting.h"

namespace {

using namespace Korvel::Testing;
namespace Platform = Korvel::Common::Platform;
namespace fs = std::filesystem;

constexpr unsigned int START_SERVICE = 1007;
constexpr unsigned int STOP_SERVICE = 1010;
constexpr unsigned int RESTART_SERVICE = 1045;
constexpr unsigned int PAUSE_SERVICE = 1008;
constexpr unsigned int CONTINUE_SERVICE = 1009;
constexpr unsigned int LIST_SESSIONS = 1024;
constexpr unsigned int CLOSE_SESSION = 1023;
constexpr unsigned int RESTART = 1026;
constexpr unsigned int SHUTDOWN = 1025;
constexpr unsigned int SYNCHRONIZE_TIME = 1032;

class RemoteSessions : public RemoteAdministrationFixture {
protected:
    std::string LogOut() const { return Platform::SystemPath("/bin/loginctl").string() + " terminate-seat seat0"; }
    std::string Reboot() const { return Platform::SystemPath("/sbin/shutdown").string() + " -r now"; }
    std::string PowerOff() const { return Platform::SystemPath("/sbin/shutdown").string() + " -P now"; }
    std::string SetDate(std::int64_t seconds) const {
        return Platform::SystemPath("/bin/date").string() + " -u -s @" + std::to_string(seconds);
    }
};

TEST_F(RemoteSessions, ServicesAreStartedAndStoppedWithLaunchctlAndTheLabelAsOneArgument) {
    root.commandRunner->Answer("launchctl start com.x", "");
    root.commandRunner->Answer("launchctl stop com.x", "");
    EXPECT_EQ(Message(Run(START_SERVICE, TaskWith({{"name", "com.x"}}))), "");
    EXPECT_EQ(Message(Run(STOP_SERVICE, TaskWith({{"name", "com.x"}}))), "");
    EXPECT_EQ(Message(Run(RESTART_SERVICE, TaskWith({{"name", "com.x"}}))), "");
    EXPECT_EQ(root.commandRunner->Calls(), (std::vector<std::string>{"launchctl start com.x", "launchctl stop com.x",
                                                                     "launchctl stop com.x", "launchctl start com.x"}));
    for (const auto& command : root.commandRunner->CommandLines()) {
        EXPECT_EQ(command.program, "launchctl");
        EXPECT_EQ(command.arguments.size(), 2u);
    }
    // A failing tool is said: the restart answers with the start's result.
    root.commandRunner->Answer("launchctl start com.x", "", 3);
    EXPECT_EQ(Message(Run(RESTART_SERVICE, TaskWith({{"name", "com.x"}}))),
              "launchctl start com.x failed with status 3");
    root.commandRunner->Answer("launchctl stop com.y; reboot", "", 113);
    EXPECT_EQ(Message(Run(STOP_SERVICE, TaskWith({{"name", "com.y; reboot"}}))),
              "launchctl stop com.y; reboot failed with status 113");
    EXPECT_TRUE(Statuses().empty());
}

TEST_F(RemoteSessions, AServiceRequestWithoutAUsableLabelRunsNothing) {
    for (const unsigned int code : {START_SERVICE, STOP_SERVICE, RESTART_SERVICE}) {
        EXPECT_EQ(Message(Run(code, Task())), "Invalid Parameter name") << code;
        EXPECT_EQ(Message(Run(code, TaskWith({{"name", ""}}))), "Invalid Parameter name") << code;
        EXPECT_EQ(Message(Run(code, TaskWith({{"name", "-w"}}))), "Invalid Parameter name") << code;
    }
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST_F(RemoteSessions, PauseContinueRegistryAndDrivesAreUnsupported) {
    EXPECT_EQ(Message(Run(PAUSE_SERVICE, TaskWith({{"name", "com.x"}}))),
              "Pause service com.x is an operation unsupported on macOS");
    EXPECT_EQ(Message(Run(CONTINUE_SERVICE, TaskWith({{"name", "com.x"}}))),
              "Continue service com.x is an operation unsupported on macOS");
    EXPECT_EQ(Message(Run(PAUSE_SERVICE, Task())), "Invalid Parameter name");
    EXPECT_EQ(Message(Run(CONTINUE_SERVICE, Task())), "Invalid Parameter name");
    for (const unsigned int code : {1019u, 1020u, 1015u, 1016u, 1017u, 1018u, 1021u, 1022u, 1039u})
        EXPECT_EQ(Message(Run(code, TaskWith({{"key", "HKLM"}}))), "Not supported operation") << code;
    EXPECT_TRUE(Statuses().empty());
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST_F(RemoteSessions, SessionsAreTheTerminalAndConsoleLinesOfTheLoginRecords) {
    EXPECT_EQ(
        Cells(Run(LIST_SESSIONS)),
        (Rows{{"Id", "Status", "UserName", "DomainName", "ClientName", "StationName", "Type"}}));  // no database yet
    const fs::path utmp = Platform::SystemPath("/var/run/utmp");
    fs::create_directories(utmp.parent_path());
    std::string output;
    ASSERT_EQ(RunProgram({"/bin/sh", "-c",
                          "/usr/bin/utmpdump -r < '" + FixturePath("utmp/sessions.txt").string() + "' > '" +
                              utmp.string() + "'"},
                         &output),
              0)
        << output;

    const auto response = Run(LIST_SESSIONS, Task());

    EXPECT_TRUE(response.GetTable().HasTitles());
    Rows rows = Cells(response);
    rows.erase(rows.begin());
    EXPECT_EQ(rows,
              (Rows{{"1234", "1", "alice", "10.0.0.2", "Darwin", "testhost", "pts/1"},
                    {"1300", "1", "bob", "", "Darwin", "testhost", "tty1"},
                    {"1400", "1", "carol", "", "Darwin", "testhost", "console"},
                    {"1500", "1", "", "", "Darwin", "testhost", "pts/2"},
                    {"1600", "1", "abcdefghijklmnopqrstuvwxyz012345", "host.example", "Darwin", "testhost", "pts/3"},
                    {"1700", "1", "LOGIN", "", "Darwin", "testhost", "ttyS0"}}));
    root.hostFacts->kernel.reset();
    const Rows unnamed = Cells(Run(LIST_SESSIONS));
    ASSERT_EQ(unnamed.size(), 7u);
    for (std::size_t i = 1; i < unnamed.size(); ++i) {
        EXPECT_EQ(unnamed[i][4], "");
        EXPECT_EQ(unnamed[i][5], "");
    }
    EXPECT_TRUE(Statuses().empty());
}

TEST_F(RemoteSessions, LogOutRunsTheSeatFormAndNeverReportsAStatus) {
    root.commandRunner->Answer(LogOut(), "");
    EXPECT_EQ(Message(Run(CLOSE_SESSION, TaskWith({{"id", "whatever"}}))), "");
    root.commandRunner->Answer(LogOut(), "", 1);
    EXPECT_EQ(Message(Run(CLOSE_SESSION, TaskWith({{"id", "7"}}))), "ERROR closeSession");
    EXPECT_EQ(Message(Run(CLOSE_SESSION, Task())), "Invalid Parameter id");
    EXPECT_EQ(root.commandRunner->Calls(), (std::vector<std::string>{LogOut(), LogOut()}));
    EXPECT_TRUE(Statuses().empty());
}

TEST_F(RemoteSessions, RestartAndShutdownReportDoneBeforeAndAfter) {
    struct Case {
        unsigned int code;
        std::string command;
        std::string failure;
    };
    for (const Case& c : {Case{RESTART, Reboot(), "ERROR Restart"}, Case{SHUTDOWN, PowerOff(), "ERROR Shutdown"}}) {
        const auto seen = Statuses().size();
        root.commandRunner->Answer(c.command, "");
        EXPECT_EQ(Message(Run(c.code, Task())), "");
        root.commandRunner->Answer(c.command, "", 1);
        EXPECT_EQ(Message(Run(c.code, Task())), c.failure);
        EXPECT_EQ(StatusesSince(seen),
                  (std::vector<TaskStatus>{{TASK, 2, ""}, {TASK, 2, ""}, {TASK, 2, ""}, {TASK, 8, c.failure}}));
    }
    EXPECT_EQ(root.commandRunner->Calls(), (std::vector<std::string>{Reboot(), Reboot(), PowerOff(), PowerOff()}));
}

TEST_F(RemoteSessions, TheClockIsSetFromAValidUtcTextOnly) {
    root.commandRunner->Answer(SetDate(1709210096), "");
    EXPECT_EQ(Message(Run(SYNCHRONIZE_TIME, TaskWith({{"date", "20240229123456"}}))), "");
    EXPECT_EQ(Statuses(), (std::vector<TaskStatus>{{TASK, 7, ""}, {TASK, 2, ""}}));
    EXPECT_EQ(Levels("The time  to set is: 20240229123456"), std::vector<std::string>{"DBG"});
    EXPECT_EQ(Levels("Hora 1709210096"), std::vector<std::string>{"DBG"});

    std::size_t seen = Statuses().size();
    EXPECT_EQ(Message(Run(SYNCHRONIZE_TIME, Task())), "Invalid Parameter date");
    EXPECT_EQ(StatusesSince(seen), (std::vector<TaskStatus>{{TASK, 7, ""}, {TASK, 8, "Invalid Parameter date"}}));

    for (const std::string date : {"20240230000000", "2024-02-29", "20240229123456Z", "", "19691231235959",
                                   "20241301000000", "20240229246000", "2024022912345x"}) {
        seen = Statuses().size();
        const std::string text = "Invalid Parameter date: " + date;
        EXPECT_EQ(Message(Run(SYNCHRONIZE_TIME, TaskWith({{"date", date}}))), text);
        EXPECT_EQ(StatusesSince(seen), (std::vector<TaskStatus>{{TASK, 7, ""}, {TASK, 8, text}}));
        const auto levels = Levels(text);
        ASSERT_FALSE(levels.empty()) << date;
        EXPECT_EQ(levels.back(), "ERR");
    }

    root.commandRunner->Answer(SetDate(1709210096), "", 1);
    seen = Statuses().size();
    const std::string failure = "Operation failed. Error code: -1. System message: date exited with status 1";
    EXPECT_EQ(Message(Run(SYNCHRONIZE_TIME, TaskWith({{"date", "20240229123456"}}))), failure);
    EXPECT_EQ(StatusesSince(seen), (std::vector<TaskStatus>{{TASK, 7, ""}, {TASK, 8, failure}}));
    EXPECT_EQ(Levels(failure), std::vector<std::string>{"ERR"});
    EXPECT_EQ(root.commandRunner->Calls(), (std::vector<std::string>{SetDate(1709210096), SetDate(1709210096)}));
}

TEST(HostCommandRunnerWhileTesting, RefusesWhatWouldRestartLogOutOrSetTheClock) {
    TestRoot root;
    Platform::Host::HostCommandRunner runner;
    const Platform::CommandLine forms[] = {
        {Platform::SystemPath("/sbin/shutdown").string(), {"-r", "now"}},
        {Platform::SystemPath("/sbin/shutdown").string(), {"-P", "now"}},
        {"shutdown", {"-h", "+5"}},
        {Platform::SystemPath("/bin/loginctl").string(), {"terminate-seat", "seat0"}},
        {"loginctl", {"terminate-user", "alice"}},
        {Platform::SystemPath("/bin/date").string(), {"-u", "-s", "@1709210096"}},
        {"date", {"--set=2024-02-29"}},
        {"date", {"--set", "2024-02-29"}},
    };
    for (const auto& form : forms) {
        const auto result = runner.Run(form, std::chrono::seconds(5));
        EXPECT_EQ(result.status, -1) << form.program;
        EXPECT_FALSE(runner.Start(form)) << form.program;
    }
    // Other uses of the same tools still run.
    EXPECT_EQ(runner.Run({"date", {"-u", "+%Y"}}, std::chrono::seconds(5)).status, 0);
    EXPECT_NE(runner.Run({"loginctl", {"--version"}}, std::chrono::seconds(5)).status, -1);
}

}  // namespace
