#include "Base/Common/Platform/Host/HostClock.h"
#include "Base/Common/Platform/Host/HostUserDirectory.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/Execute.h"
#include "Base/Common/Util/FileWatcher.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/OpenBrowserOnUrl.h"
#include "Base/Common/Util/RebootManager.h"
#include "Base/Common/Util/SystemWrapper.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

using namespace Korvel::Testing;
using namespace Korvel::Common;
using namespace std::chrono_literals;

class CommandExecutionTest : public ::testing::Test {
protected:
    CommandExecutionTest() {
        auto* logger = Logger::GetInstance();
        logger->SetLogFileName();
        logger->SetLogLevel(std::string("7"));
    }
    TestRoot root;
};

TEST_F(CommandExecutionTest, ExecCommandRemovesOneTrailingLineFeed) {
    root.commandRunner->Answer("two lines", "a\nb\n");
    root.commandRunner->Answer("blank line", "a\n\n");
    root.commandRunner->Answer("nothing", "");
    root.commandRunner->Answer("no shell", "", -1);
    EXPECT_EQ(CommandRunner::ExecCommand("two lines"), "a\nb");
    EXPECT_EQ(CommandRunner::ExecCommand("blank line"), "a\n");
    EXPECT_EQ(CommandRunner::ExecCommand("nothing"), "");
    EXPECT_EQ(CommandRunner::ExecCommand("no shell"), "");
    EXPECT_EQ(SystemWrapper().RunCommand("two lines"), "a\nb");
}

TEST_F(CommandExecutionTest, ExecuteKeepsTheRawStatus) {
    root.commandRunner->Answer("exit 3", "", 3);
    Execute execute("exit 3");
    EXPECT_EQ(execute.GetExitCode(), -1);
    EXPECT_EQ(execute.CreateProcess("exit 3"), 768);
    EXPECT_EQ(execute.Run("/ignored"), 768);
    EXPECT_EQ(execute.RunInSession(nullptr, false), 768);
    EXPECT_EQ(execute.GetExitCode(), 768);
    EXPECT_EQ(FindLogLines(root.LogFile(), "About to run: exit 3 ").size(), 3u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Execution result: 768 ").size(), 3u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Warning! cd is not used!!").size(), 1u);

    root.commandRunner->Answer("unstartable", "", -1);
    EXPECT_EQ(Execute("unstartable").CreateProcess("unstartable"), -1);

    // A shell ended by a signal: the raw status holds the signal number, as the system reports it.
    Platform::CommandResult killed;
    killed.status = 137;
    killed.waitStatus = 9;
    root.commandRunner->AnswerResult("killed", killed);
    Execute signalled("killed");
    EXPECT_EQ(signalled.CreateProcess("killed"), 9);
    EXPECT_EQ(signalled.GetExitCode(), 9);
}

TEST_F(CommandExecutionTest, AShellQueryThatRunsTooLongIsEndedAndLogged) {
    Platform::CommandResult ended;
    ended.output = "partial\n";
    ended.status = 137;
    ended.timedOut = true;
    root.commandRunner->AnswerResult("hung tool", ended);
    EXPECT_EQ(CommandRunner::ExecCommand("hung tool"), "partial");
    EXPECT_EQ(FindLogLines(root.LogFile(), "Command timed out: hung tool").size(), 1u);
}

TEST_F(CommandExecutionTest, ADisplayTextKeepsTheCommandLineOutOfTheLog) {
    root.commandRunner->Answer("tool --password=s3cret", "");
    Execute execute("tool --password=s3cret", "tool --password=****");
    EXPECT_EQ(execute.CreateProcess("tool --password=s3cret"), 0);
    EXPECT_EQ(FindLogLines(root.LogFile(), "s3cret").size(), 0u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "About to run: tool --password=**** ").size(), 1u);
}

TEST_F(CommandExecutionTest, RunAsRunsAShellLineAsTheUserInAChild) {
    root.userDirectory->users.push_back({"nobody", 65534, 65534, "/nonexistent"});
    root.commandRunner->Answer("id -u", "65534\n", 4);
    Execute execute("id -u");
    EXPECT_EQ(execute.RunAs("nobody", "", "", ""), 4 << 8);
    EXPECT_EQ(execute.GetExitCode(), 4 << 8);
    const auto calls = root.commandRunner->ShellAsCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].commandLine, "id -u");
    EXPECT_EQ(calls[0].user.uid, 65534u);
    EXPECT_EQ(calls[0].user.gid, 65534u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "About to run: id -u ").size(), 1u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Execution result: 1024 ").size(), 1u);

    EXPECT_EQ(execute.RunAs("ghost", "", "", ""), -1);
    EXPECT_EQ(root.commandRunner->Calls().size(), 1u);  // nothing ran for the unknown user
    EXPECT_EQ(FindLogLines(root.LogFile(), "About to run: id -u ").size(), 1u);

    struct Case {
        int error;
        std::string message;
    };
    for (const auto& test : std::vector<Case>{{EINVAL, "Target usernobodyhas an invalid ID for this user namespace"},
                                              {EPERM, "This process has not enough privileges to do a seteuid"}}) {
        Platform::CommandResult refused;
        refused.status = 126;
        refused.runAsError = test.error;
        root.commandRunner->AnswerResult("id -u", refused);
        try {
            execute.RunAs("nobody", "", "", "");
            ADD_FAILURE() << "no exception for " << test.error;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), test.message);
        }
    }
    Platform::CommandResult other;
    other.runAsError = ENOMEM;
    root.commandRunner->AnswerResult("id -u", other);
    EXPECT_EQ(execute.RunAs("nobody", "", "", ""), -1);
    EXPECT_THROW(execute.RunAs(nullptr, 0), std::runtime_error);
}

TEST_F(CommandExecutionTest, UnavailableOperationsOnlyAnswer) {
    Execute execute("true");
    EXPECT_EQ(execute.WaitForExit(), 0);
    EXPECT_TRUE(execute.WaitForExit(10min));
    execute.Terminate();
    execute.SetReadStdOut(true);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Not implemented termination on this platform!!").size(), 1u);
    EXPECT_FALSE(RebootManager().RebootSystem());
    EXPECT_FALSE(RebootManager().ShutdownSystem());
    EXPECT_EQ(SystemWrapper().GetEnvironmentVar("KORVEL_SURELY_UNSET_VARIABLE"), "");
    EXPECT_EQ(SystemWrapper().RunWmiQuery(L"SELECT *"), nullptr);
    {
        FileWatcher watcher(root.Root() / "file", [] {});
        EXPECT_FALSE(watcher.Run(1s));
    }
    EXPECT_EQ(FindLogLines(root.LogFile(), "!").size() >= 1u, true);
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST_F(CommandExecutionTest, OpenBrowserHandsTheAddressOverAsOneArgument) {
    const std::string url = "http://a/?x=1;y='2' z";
    root.commandRunner->Answer("open " + url, "");
    OpenBrowserOnUrl(url);
    const auto lines = root.commandRunner->CommandLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].program, "open");
    EXPECT_EQ(lines[0].arguments, std::vector<std::string>{url});
}

// Real child processes.
class HostCommandExecutionTest : public CommandExecutionTest {
protected:
    HostCommandExecutionTest() { root.UseHostCommandRunner(); }
};

TEST_F(HostCommandExecutionTest, ShellCommandsGiveTheirOutputAndStatus) {
    EXPECT_EQ(CommandRunner::ExecCommand("printf 'a\\nb\\n'"), "a\nb");
    EXPECT_EQ(CommandRunner::ExecCommand("true"), "");
    EXPECT_EQ(CommandRunner::ExecCommand("head -c 5000 /dev/zero | tr '\\0' x").size(), 5000u);
    EXPECT_EQ(Execute("exit 3").CreateProcess("exit 3"), 768);
    EXPECT_EQ(Execute("echo \"it's\" > /dev/null").CreateProcess("echo \"it's\" > /dev/null"), 0);
    struct Case {
        std::string command;
        int rawStatus;
    };
    for (const auto& test : std::vector<Case>{{"kill -9 $$", 9}, {"kill -15 $$", 15}, {"exit 137", 137 << 8}}) {
        Execute execute(test.command);
        EXPECT_EQ(execute.CreateProcess(test.command), test.rawStatus) << test.command;
        EXPECT_EQ(execute.Run("/ignored"), test.rawStatus) << test.command;
    }
}

TEST_F(HostCommandExecutionTest, ShellQueriesAreBoundByTheDefaultTimeLimit) {
    Platform::ICommandRunner::SetDefaultTimeout(300ms);
    const std::string output = CommandRunner::ExecCommand("echo started; exec >&-; sleep 30");
    Platform::ICommandRunner::SetDefaultTimeout(Platform::ICommandRunner::DEFAULT_TIMEOUT);
    EXPECT_EQ(output, "started");
    EXPECT_EQ(FindLogLines(root.LogFile(), "Command timed out: echo started; exec >&-; sleep 30").size(), 1u);
}

TEST_F(HostCommandExecutionTest, RunAsNobodyLeavesThisProcessAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    const auto nobody = Platform::Host::HostUserDirectory().ByName("nobody");
    ASSERT_TRUE(nobody.has_value());
    root.userDirectory->users.push_back(*nobody);
    root.userDirectory->users.push_back({"ghost", 4294967295u, 4294967295u, "/"});
    const auto out = root.Root() / "id.txt";
    std::filesystem::permissions(root.Root(), std::filesystem::perms::all);  // nobody writes the answer here
    const std::string command = "id -u > '" + out.string() + "'; id -G >> '" + out.string() + "'; exit 2";
    Execute execute(command);
    EXPECT_EQ(execute.RunAs("nobody", "", "", ""), 2 << 8);
    EXPECT_EQ(ReadFile(out), "65534\n65534\n");
    EXPECT_EQ(FindLogLines(root.LogFile(), "About to run: " + command + " ").size(), 1u);
    EXPECT_EQ(geteuid(), 0u);
    EXPECT_EQ(getegid(), 0u);
    EXPECT_THROW(execute.RunAs("ghost", "", "", ""), std::runtime_error);
}

TEST_F(HostCommandExecutionTest, TheBrowserToolGetsTheExactAddress) {
    const auto bin = root.Root() / "fakebin";
    const auto record = root.Root() / "open-args";
    WriteFile(bin / "open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record.string() + ".tmp'\nmv '" +
                                record.string() + ".tmp' '" + record.string() + "'\n");
    std::filesystem::permissions(bin / "open", std::filesystem::perms::owner_all);
    const std::string previous = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + previous).c_str(), 1);
    const std::string url = "http://a/?x=1;y='2' z";
    OpenBrowserOnUrl(url);
    Platform::Host::HostSleeper sleeper;
    for (int i = 0; i < 100 && !std::filesystem::exists(record); ++i) sleeper.SleepFor(50ms);
    setenv("PATH", previous.c_str(), 1);
    ASSERT_TRUE(std::filesystem::exists(record));
    EXPECT_EQ(ReadFile(record), "1\n" + url + "\n");
}

}  // namespace
