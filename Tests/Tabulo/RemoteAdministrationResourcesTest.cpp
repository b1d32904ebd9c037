// The remote administration's connections (1029), printers (1030), shared folders (1031), software
// uninstall (1062) and agent uninstall (1070).
#include "Modules/TABULO/Actions/Mac/RemoteAdministration.h"
#include "Modules/TABULO/Actions/Unix/UnixPrinters.h"
#include "Tests/Support/CupsDaemon.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Tabulo/RemoteAdministrationTesting.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <thread>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::ActionParameters;
namespace Platform = Korvel::Common::Platform;
namespace fs = std::filesystem;
using testing::_;

constexpr unsigned int LIST_NETWORK_CONNECTIONS = 1029;
constexpr unsigned int REMOVE_PRINTER = 1030;
constexpr unsigned int REMOVE_SHARED_RESOURCES = 1031;
constexpr unsigned int UNINSTALL_SOFTWARE = 1062;
constexpr unsigned int UNINSTALL_AGENT_WITH_CHECK = 1070;
const std::string PRINTER_LIST = "lpstat -v | awk '{print $3}'";

class RemoteResources : public RemoteAdministrationFixture {
protected:
    std::string Netstat() const { return Platform::SystemPath("/usr/sbin/netstat").string() + " -aW"; }
    /// The delay of the one-shot request for the code ("ActionCodeDelay"); -1 when none was queued.
    std::int64_t RequestedDelay(unsigned int code) {
        std::lock_guard lock(mutex);
        for (auto action : queued) {
            auto parameters = action.GetParameters();
            if (parameters.Exist(Korvel::Common::ActionPerformerBase::PARAMETER_ACTION_CODE) &&
                parameters.Get<std::uint32_t>(Korvel::Common::ActionPerformerBase::PARAMETER_ACTION_CODE) == code)
                return parameters.Get<std::uint32_t>(Korvel::Common::ActionPerformerBase::PARAMETER_ACTION_CODE_DELAY);
        }
        return -1;
    }
    static Platform::CommandResult Output(std::string text) { return {std::move(text), 0, false, 0, -1}; }
};

TEST_F(RemoteResources, TheInternetSectionOfNetstatBecomesTheConnectionTable) {
    root.commandRunner->AnswerWithFixture(Netstat(), "tools/netstat/netstat-aW.txt");
    const auto response = Run(LIST_NETWORK_CONNECTIONS, Task());
    EXPECT_TRUE(response.GetTable().HasTitles());
    EXPECT_EQ(Cells(response), (Rows{{"Protocol", "Local_address", "Local_port", "Remote_address", "Remote_port",
                                      "State", "Local_Port_Name", "Remote_Port_Name"},
                                     {"tcp4", "10.0.0.5", "443", "10.0.0.9", "80", "ESTABLISHED", "tcp4", "tcp4"},
                                     {"tcp6", "*", "22", "*", "*", "LISTEN", "tcp6", "tcp6"},
                                     {"udp4", "*", "*", "*", "*", "udp4", "udp4"},
                                     {"udp4", "", "localhost", "*", "*", "udp4", "udp4"}}));
    EXPECT_EQ(Levels("Error in netstat parser"), std::vector<std::string>{"DBG"});
    EXPECT_EQ(Message(response), "");
    EXPECT_TRUE(Statuses().empty());
    const auto commands = root.commandRunner->CommandLines();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].arguments, std::vector<std::string>{"-aW"});

    // Output in another layout: the title row alone.
    root.commandRunner->Answer(Netstat(),
                               "Proto Recv-Q Send-Q Local Address Foreign Address State\n"
                               "tcp 0 0 0.0.0.0:22 0.0.0.0:* LISTEN\n");
    EXPECT_EQ(Cells(Run(LIST_NETWORK_CONNECTIONS)).size(), 1u);
}

TEST_F(RemoteResources, APrinterIsRemovedByItsTrimmedNameAsOneArgument) {
    root.commandRunner->AnswerInTurn(PRINTER_LIST, {Output(ReadFixture("tools/lpstat/printers-kx.txt")),
                                                    Output(ReadFixture("tools/lpstat/printers-without-kx.txt"))});
    root.commandRunner->Answer("lpadmin -x kx", "");
    const auto response = Run(REMOVE_PRINTER, TaskWith({{"name", " kx "}}));
    EXPECT_EQ(Message(response), "");
    EXPECT_EQ(root.commandRunner->Calls(), (std::vector<std::string>{PRINTER_LIST, "lpadmin -x kx", PRINTER_LIST}));
    const auto commands = root.commandRunner->CommandLines();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].program, "lpadmin");
    EXPECT_EQ(commands[0].arguments, (std::vector<std::string>{"-x", "kx"}));
    EXPECT_EQ(Statuses(), (std::vector<TaskStatus>{{TASK, 7, ""}, {TASK, 2, ""}}));
    EXPECT_EQ(Requested(), std::vector<unsigned int>{1036});
    EXPECT_EQ(RequestedDelay(1036), 60);
}

TEST_F(RemoteResources, APrinterThatIsNotThereOrStaysFailsWithoutAnInventory) {
    // Not installed: lpadmin never runs.
    root.commandRunner->Answer(PRINTER_LIST, ReadFixture("tools/lpstat/printers-without-kx.txt"));
    EXPECT_EQ(Message(Run(REMOVE_PRINTER, TaskWith({{"name", "kx"}}))), "");
    EXPECT_EQ(Statuses(), (std::vector<TaskStatus>{{TASK, 7, ""}, {TASK, 8, "Failed to remove printer: kx"}}));
    EXPECT_TRUE(root.commandRunner->CommandLines().empty());
    EXPECT_EQ(Levels("Try to remove printer with name kx, but it does not exist."), std::vector<std::string>{"ERR"});
    // Still listed after lpadmin.
    root.commandRunner->Answer(PRINTER_LIST, ReadFixture("tools/lpstat/printers-kx.txt"));
    root.commandRunner->Answer("lpadmin -x kx", "", 1);
    (void)Run(REMOVE_PRINTER, TaskWith({{"name", "kx"}}));
    EXPECT_EQ(StatusNumbers(), (std::vector<int>{7, 8, 7, 8}));
    EXPECT_EQ(Lines("The kx printer could not be removed.").size(), 1u);
    EXPECT_TRUE(Requested().empty());
}

TEST_F(RemoteResources, APrinterNameMissingOrEmptyFails) {
    EXPECT_EQ(Message(Run(REMOVE_PRINTER, Task())), "Invalid Parameter name");
    EXPECT_EQ(Statuses(), (std::vector<TaskStatus>{{TASK, 7, ""}, {TASK, 8, ""}}));
    EXPECT_EQ(Message(Run(REMOVE_PRINTER, TaskWith({{"name", ""}}))), "Printer name empty");
    EXPECT_EQ(StatusesSince(2), (std::vector<TaskStatus>{{TASK, 7, ""}, {TASK, 8, "Printer name empty"}}));
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST(UnixPrintersList, ANameMatchesAWholeLineWithOrWithoutItsColon) {
    EXPECT_TRUE(Korvel::Tabulo::UnixPrinters::CheckPrinter("a:\nkx:\n", "kx"));
    EXPECT_TRUE(Korvel::Tabulo::UnixPrinters::CheckPrinter("kx", "kx"));
    EXPECT_FALSE(Korvel::Tabulo::UnixPrinters::CheckPrinter("kx_2:\nKX:\n", "kx"));
    EXPECT_FALSE(Korvel::Tabulo::UnixPrinters::CheckPrinter("", "kx"));
}

TEST_F(RemoteResources, ARealCupsQueueIsRemoved) {
    if (::geteuid() != 0) GTEST_SKIP() << "cupsd needs root";
    if (!CupsDaemon::Installed()) GTEST_SKIP() << "cups-daemon and cups-client are not installed";
    CupsDaemon cups(root.Root() / "cups");
    std::string output;
    ASSERT_EQ(cups.Tool("/usr/sbin/lpadmin", {"-p", "kx_test", "-E", "-v", "file:///dev/null"}, &output), 0) << output;
    ASSERT_EQ(::setenv("CUPS_SERVER", cups.Server().c_str(), 1), 0);
    root.UseHostCommandRunner();

    const auto response = Run(REMOVE_PRINTER, TaskWith({{"name", "kx_test"}}));

    ::unsetenv("CUPS_SERVER");
    EXPECT_EQ(Message(response), "");
    EXPECT_EQ(StatusNumbers(), (std::vector<int>{7, 2})) << cups.ErrorLog();
    cups.Tool("/usr/bin/lpstat", {"-v"}, &output);
    EXPECT_EQ(output.find("kx_test"), std::string::npos) << output;
    EXPECT_EQ(Requested(), std::vector<unsigned int>{1036});
}

TEST_F(RemoteResources, ASharedFolderIsRemovedAndTheListDecides) {
    root.commandRunner->Answer("sharing -r Docs; rm -rf x", "");
    root.commandRunner->AnswerWithFixture("sharing -l", "tools/sharing/sharing-l.txt");
    EXPECT_EQ(Message(Run(REMOVE_SHARED_RESOURCES, TaskWith({{"name", "Docs; rm -rf x"}}))), "");
    const auto commands = root.commandRunner->CommandLines();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].program, "sharing");
    EXPECT_EQ(commands[0].arguments, (std::vector<std::string>{"-r", "Docs; rm -rf x"}));
    EXPECT_EQ(Statuses(), (std::vector<TaskStatus>{{TASK, 7, ""}, {TASK, 2, ""}}));
    EXPECT_EQ(Requested(), std::vector<unsigned int>{1036});
    EXPECT_EQ(RequestedDelay(1036), 0);

    // Still in the list (also as part of another name): no inventory.
    root.commandRunner->Answer("sharing -r Public", "");
    EXPECT_EQ(Message(Run(REMOVE_SHARED_RESOURCES, TaskWith({{"name", "Public"}}))), "");
    EXPECT_EQ(StatusesSince(2), (std::vector<TaskStatus>{
                                    {TASK, 7, ""}, {TASK, 8, "It was not possible to remove the resource: Public"}}));
    // The tool says it was unable.
    root.commandRunner->Answer("sharing -r Gone", "sharing: unable to remove share point");
    EXPECT_EQ(Message(Run(REMOVE_SHARED_RESOURCES, TaskWith({{"name", "Gone"}}))),
              "Command execution failed: sharing: unable to remove share point");
    EXPECT_EQ(StatusesSince(4).back(),
              (TaskStatus{TASK, 8, "Command execution failed: sharing: unable to remove share point"}));
    // The tool could not start.
    root.commandRunner->Answer("sharing -r Docs", "", 127);
    EXPECT_EQ(Message(Run(REMOVE_SHARED_RESOURCES, TaskWith({{"name", "Docs"}}))), "Command execution failed: ");
    EXPECT_EQ(Requested(), std::vector<unsigned int>{1036});

    EXPECT_EQ(Message(Run(REMOVE_SHARED_RESOURCES, Task())), "Invalid Parameter name");
    EXPECT_EQ(StatusesSince(8), (std::vector<TaskStatus>{{TASK, 7, ""}}));
}

TEST_F(RemoteResources, ASoftwareUninstallRunsAsTypeZeroAndAsksForTheChangeCheck) {
    root.commandRunner->Answer("/usr/bin/uninstall-app", "");
    const auto response = Run(UNINSTALL_SOFTWARE, TaskWith({{"cmd", "/usr/bin/uninstall-app"}}));
    EXPECT_TRUE(response.GetSuccess());
    EXPECT_EQ(StatusNumbers(), (std::vector<int>{7, 7, 2, 2}));
    EXPECT_EQ(Requested(), std::vector<unsigned int>{32023});

    root.commandRunner->Answer("/usr/bin/uninstall-app", "", 2);
    const auto failed = Run(UNINSTALL_SOFTWARE, TaskWith({{"cmd", "/usr/bin/uninstall-app"}, {"type", "0"}}));
    EXPECT_FALSE(failed.GetSuccess());
    EXPECT_EQ(Message(failed), "Unable to execute command /usr/bin/uninstall-app. Error code: 512");
    EXPECT_EQ(StatusesSince(4),
              (std::vector<TaskStatus>{{TASK, 7, ""}, {TASK, 7, ""}, {TASK, 8, *failed.GetMessage()}}));
    EXPECT_EQ(Requested(), std::vector<unsigned int>{32023});
}

// A command runner whose first shell run waits until the test opens the gate.
class GatedShell : public FakeCommandRunner {
public:
    Platform::CommandResult RunShell(const std::string& commandLine, std::chrono::milliseconds timeout) override {
        std::unique_lock lock(_mutex);
        _events.push_back("start " + commandLine);
        _changed.notify_all();
        if (commandLine == "first") _changed.wait_for(lock, std::chrono::seconds(30), [this] { return _open; });
        _events.push_back("end " + commandLine);
        lock.unlock();
        return FakeCommandRunner::RunShell(commandLine, timeout);
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, std::chrono::seconds(30), [&] { return _events.size() >= count; });
    }
    void Open() {
        std::lock_guard lock(_mutex);
        _open = true;
        _changed.notify_all();
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(_mutex);
        return _events;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _open = false;
    std::vector<std::string> _events;
};

TEST_F(RemoteResources, TwoSoftwareUninstallsNeverOverlap) {
    auto shell = std::make_shared<GatedShell>();
    shell->Answer("first", "");
    shell->Answer("second", "");
    auto services = Platform::Current();
    services.commandRunner = shell;
    Platform::Replace(std::move(services));

    std::thread first([&] { (void)Run(UNINSTALL_SOFTWARE, TaskWith({{"cmd", "first"}})); });
    ASSERT_TRUE(shell->WaitFor(1));
    std::thread second([&] { (void)Run(UNINSTALL_SOFTWARE, TaskWith({{"cmd", "second"}})); });
    // The second has sent its start and waits for the lock; give it time to overtake if it could.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(shell->Events(), std::vector<std::string>{"start first"});
    shell->Open();
    first.join();
    second.join();
    EXPECT_EQ(shell->Events(), (std::vector<std::string>{"start first", "end first", "start second", "end second"}));
}

TEST_F(RemoteResources, TheAgentUninstallIsRefusedUnlessTheGuidIsExactlyTheAgents) {
    EXPECT_EQ(Message(Run(UNINSTALL_AGENT_WITH_CHECK, Task())), "");
    EXPECT_EQ(Statuses().back(), (TaskStatus{TASK, 8, "Uninstall aborted: parameters missing"}));

    (void)Run(UNINSTALL_AGENT_WITH_CHECK, TaskWith({{"Guid", "GUID-1"}}));
    EXPECT_EQ(Statuses().back(), (TaskStatus{TASK, 8, "Untrusted action: parameters validation failed"}));
    const auto refusal = Lines("Uninstall aborted: Untrusted action. parameters validation failed.");
    ASSERT_EQ(refusal.size(), 1u);
    EXPECT_NE(refusal[0].message.find("Param=**** Local=****"), std::string::npos) << refusal[0].message;
    EXPECT_TRUE(Lines("GUID-1").empty());
    EXPECT_TRUE(Lines("guid-1").empty());

    ON_CALL(*identification, GetGuid()).WillByDefault(testing::Return(""));
    (void)Run(UNINSTALL_AGENT_WITH_CHECK, TaskWith({{"Guid", ""}}));
    EXPECT_EQ(Statuses().back(), (TaskStatus{TASK, 8, "Uninstall aborted: parameters not available"}));
    EXPECT_EQ(StatusNumbers(), (std::vector<int>{8, 8, 8}));
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST_F(RemoteResources, TheRightGuidWaitsForTheRemoteControlAgentThenStartsTheScript) {
    // The remote-control agent is installed and never goes: the waiter asks for its removal, polls
    // its 90 times (the fake sleeper takes no time) and the uninstall goes on.
    fs::create_directories(Platform::SystemPath("/Applications/Kontrel Workstation.app"));
    const std::string script = Platform::SystemPath("/opt/local/korvel/UninstallAgent.sh").string();
    root.commandRunner->Answer("sh " + script, "");
    EXPECT_CALL(*coreModule, GetAction(32010u, _)).Times(1);

    const auto response = Run(UNINSTALL_AGENT_WITH_CHECK, TaskWith({{"Guid", "guid-1"}}));

    EXPECT_EQ(Message(response), "");
    EXPECT_TRUE(Statuses().empty());
    const auto commands = root.commandRunner->CommandLines();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].program, "sh");
    EXPECT_EQ(commands[0].arguments, std::vector<std::string>{script});
    EXPECT_EQ(root.sleeper->Sleeps().size(), 90u);
    EXPECT_EQ(Lines("Starting agent uninstall").size(), 1u);
}

TEST_F(RemoteResources, TheHostStartDoesNotWaitForTheScript) {
    root.UseHostCommandRunner();
    const fs::path script = Platform::SystemPath("/opt/local/korvel/UninstallAgent.sh");
    const fs::path marker = root.Root() / "uninstalled";
    WriteFile(script, "sleep 1\ntouch '" + marker.string() + "'\n");

    (void)Run(UNINSTALL_AGENT_WITH_CHECK, TaskWith({{"Guid", "guid-1"}}));

    EXPECT_FALSE(fs::exists(marker));
    for (int i = 0; i < 1000 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(marker));
}

}  // namespace
