// The remote administration's process actions: list (1011), run (1013), kill (1012).
#include "Base/Common/Platform/Host/HostProcessTable.h"
#include "Base/Common/Platform/Host/HostSystemControls.h"
#include "Base/Common/Platform/Host/HostUserDirectory.h"
#include "Modules/TABULO/Actions/Mac/RemoteAdministration.h"
#include "Tests/Support/PeerProcess.h"
#include "Tests/Tabulo/RemoteAdministrationTesting.h"
#include "Tests/Tabulo/SleepChild.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <thread>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::ActionParameters;
namespace Platform = Korvel::Common::Platform;
namespace fs = std::filesystem;

constexpr unsigned int LIST_PROCESSES = 1011;
constexpr unsigned int RUN_PROCESS = 1013;
constexpr unsigned int KILL_PROCESS = 1012;

// A status-file field of a process ("Uid:", "VmRSS:"), without the name.
std::string StatusField(int pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(name)) {
            line = line.substr(name.size());
            line.erase(0, line.find_first_not_of(" \t"));
            return line;
        }
    return {};
}

class RemoteProcesses : public RemoteAdministrationFixture {
protected:
    std::string Ps(std::uint32_t pid) const {
        return Platform::SystemPath("/bin/ps").string() + " -o %cpu -p " + std::to_string(pid);
    }
    // The real process table, system controls and user database from here on.
    void UseHostProcesses() {
        auto services = Platform::Current();
        services.processTable = std::make_shared<Platform::Host::HostProcessTable>();
        services.systemControls = std::make_shared<Platform::Host::HostSystemControls>();
        services.userDirectory = std::make_shared<Platform::Host::HostUserDirectory>();
        Platform::Replace(std::move(services));
    }
};

TEST_F(RemoteProcesses, TheListHasOneRowPerProcessWithItsFallbacks) {
    root.processTable->processes = {
        {0, "kernel_task", "/kernel"}, {7, "", ""}, {12, "launchd", "/sbin/launchd"}, {13, "Finder", "/System/Finder"}};
    root.processTable->footprints = {{12, 1717986918}, {13, 5}};
    root.commandRunner->Answer(Ps(7), "%CPU\n");  // gone before its ps run
    root.commandRunner->Answer(Ps(12), "%CPU\n 1.5 \n");
    root.commandRunner->Answer(Ps(13), "  %CPU\n0.0\n");

    const auto response = Run(LIST_PROCESSES, Task());

    EXPECT_TRUE(response.GetTable().HasTitles());
    EXPECT_EQ(Cells(response), (Rows{{"Pid", "Name", "Path", "Cpu", "Memory", "PercentMemory"},
                                     {"7", "Unknown", "Unknown", "100", "0", "0"},
                                     {"12", "launchd", "/sbin/launchd", "1.5", "1717986918", "10.00"},
                                     {"13", "Finder", "/System/Finder", "0.0", "5", "0.00"}}));
    EXPECT_EQ(Levels("PID 7: process name unknown"), std::vector<std::string>{"ERR"});
    EXPECT_EQ(Levels("PID 7: process path unknown"), std::vector<std::string>{"ERR"});
    EXPECT_EQ(Levels("PID 7: could not read memory via proc_pid_rusage"), std::vector<std::string>{"DBG"});
    EXPECT_TRUE(Statuses().empty());
    // ps ran without a shell, once per process and in list order.
    const auto commands = root.commandRunner->CommandLines();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[1].program, Platform::SystemPath("/bin/ps").string());
    EXPECT_EQ(commands[1].arguments, (std::vector<std::string>{"-o", "%cpu", "-p", "12"}));
}

TEST_F(RemoteProcesses, WithoutAUsableMemorySizeTheShareIsZero) {
    root.processTable->processes = {{12, "launchd", "/sbin/launchd"}};
    root.processTable->footprints = {{12, 4096}};
    root.commandRunner->Answer(Ps(12), "%CPU\n2.0\n");
    for (const std::optional<std::int64_t> total : {std::optional<std::int64_t>(0), std::optional<std::int64_t>()}) {
        if (total)
            root.systemControls->hardware[Platform::ISystemControls::HW_MEMSIZE] = *total;
        else
            root.systemControls->hardware.erase(Platform::ISystemControls::HW_MEMSIZE);
        EXPECT_EQ(Cells(Run(LIST_PROCESSES))[1],
                  (std::vector<std::string>{"12", "launchd", "/sbin/launchd", "2.0", "4096", "0"}));
    }
}

TEST_F(RemoteProcesses, TheHostListShowsAChildSleepWithItsResidentMemory) {
    root.UseHostCommandRunner();
    UseHostProcesses();
    fs::create_directories(Platform::SystemPath("/bin"));
    fs::create_symlink("/usr/bin/ps", Platform::SystemPath("/bin/ps"));
    SleepChild child;
    const std::string before = StatusField(child.Pid(), "VmRSS:");

    const auto rows = Cells(Run(LIST_PROCESSES));

    const std::string after = StatusField(child.Pid(), "VmRSS:");
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const auto& cells) { return cells[0] == std::to_string(child.Pid()); });
    ASSERT_NE(row, rows.end());
    ASSERT_EQ(row->size(), 6u);
    EXPECT_EQ((*row)[1], "sleep");
    EXPECT_EQ((*row)[2], "/usr/bin/sleep");
    // The processor share as ps prints it: a sleeping child shows a small share, not always 0.0 on a
    // loaded machine.
    EXPECT_LT(std::stod((*row)[3]), 5.0) << (*row)[3];
    const auto kilobytes = [](const std::string& field) { return std::to_string(std::stoull(field) * 1024); };
    EXPECT_TRUE((*row)[4] == kilobytes(before) || (*row)[4] == kilobytes(after)) << (*row)[4] << " vs " << before;
    EXPECT_NE((*row)[5], "0");
}

TEST_F(RemoteProcesses, ACommandThatSucceedsReportsStartedAndDone) {
    root.commandRunner->Answer("true", "", 0);
    const auto response = Run(RUN_PROCESS, TaskWith({{"cmd", "true"}, {"type", "0"}}));
    EXPECT_TRUE(response.GetSuccess());
    EXPECT_EQ(Message(response), "");
    EXPECT_EQ(Statuses(), (std::vector<TaskStatus>{{TASK, 7, ""}, {TASK, 2, ""}}));
    EXPECT_EQ(Lines("Execution Result:0").size(), 1u);
}

TEST_F(RemoteProcesses, ACommandThatFailsGivesItsRawWaitStatus) {
    root.commandRunner->Answer("exit 1", "", 1);
    const auto response = Run(RUN_PROCESS, TaskWith({{"cmd", "exit 1"}, {"type", "0"}}));
    const std::string text = "Unable to execute command exit 1. Error code: 256";
    EXPECT_FALSE(response.GetSuccess());
    EXPECT_EQ(Message(response), text);
    EXPECT_EQ(Statuses(), (std::vector<TaskStatus>{{TASK, 7, ""}, {TASK, 8, text}}));
}

TEST_F(RemoteProcesses, WithoutCommandOrTypeOnlyTheStartIsReported) {
    for (const auto& parameters : {TaskWith({{"cmd", "true"}}), TaskWith({{"type", "0"}})}) {
        const auto response = Run(RUN_PROCESS, parameters);
        EXPECT_EQ(Message(response), "Invalid parameters");
        EXPECT_FALSE(response.GetSuccess());
    }
    EXPECT_EQ(StatusNumbers(), (std::vector<int>{7, 7}));
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST_F(RemoteProcesses, TypesThatCannotRunHereFailWithoutRunningAnything) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> values;
        std::string text;  // the status text; empty: "Invalid parameters"
    };
    const Case cases[] = {
        {{{"cmd", "true"}, {"type", "2"}}, "Run in folder not implemented"},
        {{{"cmd", "true"}, {"type", "3"}, {"name", ""}, {"password", ""}, {"domain", ""}, {"id", "5"}},
         "Run in folder not implemented"},
        {{{"cmd", "true"}, {"type", "4"}}, ""},
        {{{"cmd", "true"}, {"type", "-1"}}, ""},
        {{{"cmd", "true"}, {"type", "x"}}, ""},
        {{{"cmd", "true"}, {"type", "3"}, {"name", ""}, {"password", ""}, {"domain", ""}, {"id", "abc"}}, ""},
    };
    for (const auto& c : cases) {
        const auto seen = Statuses().size();
        const auto response = Run(RUN_PROCESS, TaskWith(c.values));
        const auto statuses = StatusesSince(seen);
        ASSERT_EQ(statuses.size(), 2u) << c.values[1].second;
        EXPECT_EQ(statuses[0].status, 7);
        EXPECT_EQ(statuses[1].status, 8);
        EXPECT_FALSE(response.GetSuccess());
        EXPECT_EQ(Message(response), statuses[1].text);
        if (c.text.empty()) {
            EXPECT_EQ(statuses[1].text, "Invalid parameters");
        } else {
            EXPECT_TRUE(statuses[1].text.starts_with("Unable to execute commmand ")) << statuses[1].text;
            EXPECT_TRUE(statuses[1].text.ends_with(c.text)) << statuses[1].text;
        }
    }
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST_F(RemoteProcesses, AnotherUserRunsTheLineInTheRunnersRunAsAndThePasswordStaysSecret) {
    root.userDirectory->users = {{"alice", 501, 20, "/Users/alice"}};
    root.commandRunner->Answer("id -u", "501\n", 0);
    const auto response = Run(
        RUN_PROCESS,
        TaskWith(
            {{"cmd", "id -u"}, {"type", "1"}, {"name", "alice"}, {"password", "pa55-w0rd-xyz"}, {"domain", "CORP"}}));
    EXPECT_TRUE(response.GetSuccess());
    const auto calls = root.commandRunner->ShellAsCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].commandLine, "id -u");
    EXPECT_EQ(calls[0].user.uid, 501u);
    EXPECT_EQ(StatusNumbers(), (std::vector<int>{7, 2}));

    // An unknown user runs nothing: the run gives -1.
    const auto unknown =
        Run(RUN_PROCESS,
            TaskWith(
                {{"cmd", "id -u"}, {"type", "1"}, {"name", "mallory"}, {"password", "pa55-w0rd-xyz"}, {"domain", ""}}));
    EXPECT_EQ(Message(unknown), "Unable to execute command id -u. Error code: -1");
    EXPECT_EQ(root.commandRunner->ShellAsCalls().size(), 1u);
    EXPECT_TRUE(Lines("pa55-w0rd-xyz").empty());
    for (const auto& status : Statuses()) EXPECT_EQ(status.text.find("pa55"), std::string::npos);
}

TEST_F(RemoteProcesses, AsRootACommandRunsAsNobodyInAChildAndTheServiceKeepsItsIds) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    root.UseHostCommandRunner();
    UseHostProcesses();
    // A scratch folder every user can reach (the test root itself is private).
    char scratch[] = "/tmp/korvel-runas-XXXXXX";
    ASSERT_NE(::mkdtemp(scratch), nullptr);
    ::chmod(scratch, 01777);
    const fs::path folder = scratch;
    const auto run = [&](const std::string& user, const std::string& file) {
        return Run(RUN_PROCESS, TaskWith({{"cmd", "id -u > " + (folder / file).string()},
                                          {"type", "1"},
                                          {"name", user},
                                          {"password", ""},
                                          {"domain", ""}}));
    };
    std::thread other([&] { (void)run("daemon", "daemon"); });
    const auto response = run("nobody", "nobody");
    other.join();

    EXPECT_TRUE(response.GetSuccess()) << Message(response);
    const auto read = [&](const std::string& file) {
        std::ifstream in(folder / file);
        std::string text;
        std::getline(in, text);
        return text;
    };
    EXPECT_EQ(read("nobody"), "65534");
    EXPECT_EQ(read("daemon"), "1");
    EXPECT_EQ(StatusField(::getpid(), "Uid:"), "0\t0\t0\t0");
    fs::remove_all(folder);
}

TEST_F(RemoteProcesses, KillSignalsTheLeadingDigitsOfAValidPidOnly) {
    root.processTable->processes = {{12, "victim", "/usr/bin/victim"}};
    EXPECT_EQ(Message(Run(KILL_PROCESS, TaskWith({{"id", "12abc"}}))), "");
    const auto signals = root.processTable->Signals();
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].pid, 12u);
    EXPECT_EQ(signals[0].signal, SIGKILL);

    for (const std::string id : {"0", "-3", "abc", "", "4294967295", "99999999999", "99999999999999999999999"})
        EXPECT_EQ(Message(Run(KILL_PROCESS, TaskWith({{"id", id}}))), "Invalid process id: " + id);
    EXPECT_EQ(root.processTable->Signals().size(), 1u);
    EXPECT_EQ(Message(Run(KILL_PROCESS, Task())), "Invalid Parameter id");

    root.processTable->signalErrors[99] = ESRCH;
    EXPECT_EQ(Message(Run(KILL_PROCESS, TaskWith({{"id", "99"}}))), "No such process");
    EXPECT_TRUE(Statuses().empty());
}

TEST_F(RemoteProcesses, KillEndsARealChildAndTheHostTableRefusesPidsOutOfRange) {
    UseHostProcesses();
    SleepChild child;
    EXPECT_EQ(Message(Run(KILL_PROCESS, TaskWith({{"id", std::to_string(child.Pid())}}))), "");
    const int status = child.Reap();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    Platform::Host::HostProcessTable table;
    for (const std::uint64_t pid : {0ULL, 4294967295ULL, 1ULL << 40}) {
        EXPECT_EQ(table.SendSignal(pid, 0), EINVAL) << pid;
        EXPECT_FALSE(table.Signal(pid, 0)) << pid;
    }
    EXPECT_EQ(table.SendSignal(::getpid(), 0), 0);
}

}  // namespace
