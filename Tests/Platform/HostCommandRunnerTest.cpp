#include "Base/Common/Platform/Host/HostClock.h"
#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Base/Common/Platform/Host/HostUserDirectory.h"
#include "Base/Common/Platform/ProgramStart.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/TestRoot.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace Korvel::Common::Platform;
using namespace std::chrono_literals;

CommandLine Program(std::string program, std::vector<std::string> arguments = {}) {
    return CommandLine{std::move(program), std::move(arguments), std::nullopt, std::nullopt};
}

bool ProcessGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string ignored, name, state;
    stat >> ignored >> name >> state;
    return state == "Z";
}

// True when no live process is left in the process group `group`.
bool GroupGone(pid_t group) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(file, stat)) continue;
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0, processGroup = 0;
        fields >> state >> parent >> processGroup;
        if (processGroup == group && state != "Z") return false;
    }
    return true;
}

// Waits up to two seconds for `gone`.
template <typename Gone>
bool Eventually(Gone gone) {
    Host::HostSleeper sleeper;
    for (int i = 0; i < 100 && !gone(); ++i) sleeper.SleepFor(20ms);
    return gone();
}

TEST(HostCommandRunnerTest, ReportsExitStatusAndSignals) {
    Host::HostCommandRunner host;
    ICommandRunner& runner = host;
    struct Case {
        std::string line;
        int status;
        int waitStatus;
    };
    for (const auto& test : std::vector<Case>{{"exit 0", 0, 0},
                                              {"exit 3", 3, 3 << 8},
                                              {"exit 255", 255, 255 << 8},
                                              {"kill -9 $$", 137, SIGKILL},
                                              {"kill -15 $$", 143, SIGTERM},
                                              {"exit 137", 137, 137 << 8},
                                              {"no-such-program-here 2>/dev/null", 127, 127 << 8}}) {
        const auto result = runner.RunShell(test.line);
        EXPECT_EQ(result.status, test.status) << test.line;
        EXPECT_EQ(result.waitStatus, test.waitStatus) << test.line;
        EXPECT_FALSE(result.timedOut) << test.line;
    }
    EXPECT_EQ(runner.Run(Program("/no/such/program")).status, 127);
    EXPECT_EQ(runner.Run(Program("no-such-program-here")).status, 127);
    EXPECT_EQ(runner.Run(Program("")).status, 127);
}

TEST(HostCommandRunnerTest, LongOutputArrivesWhole) {
    Host::HostCommandRunner host;
    ICommandRunner& runner = host;
    const auto result = runner.RunShell("head -c 1048576 /dev/zero | tr '\\0' 'k'; printf end");
    EXPECT_EQ(result.status, 0);
    ASSERT_EQ(result.output.size(), 1048576u + 3);
    EXPECT_EQ(result.output.substr(result.output.size() - 3), "end");
}

TEST(HostCommandRunnerTest, ArgumentsAndInputReachTheProgramUntouched) {
    Host::HostCommandRunner host;
    ICommandRunner& runner = host;
    const std::string hostile = "a;b 'c' \"$(touch /tmp/never)\" | d";
    EXPECT_EQ(runner.Run(Program("printf", {"%s", hostile})).output, hostile);
    auto withInput = Program("cat");
    withInput.input = std::string(200000, 'i');
    EXPECT_EQ(runner.Run(withInput).output.size(), 200000u);
}

// A named output file takes standard output and standard error of the child: made 0600 before the
// child starts, emptied when it is there, never written through a link.
TEST(HostCommandRunnerTest, AnOutputFileTakesBothStreamsAndIsNeverALink) {
    Korvel::Testing::TestRoot root;
    Host::HostCommandRunner host;
    ICommandRunner& runner = host;
    const auto file = root.Root() / "execution.log";
    Korvel::Testing::WriteFile(file, "old text that must go\n");
    std::filesystem::permissions(file, std::filesystem::perms::all);
    auto both = Program("sh", {"-c", "echo out; echo err >&2; exit 4"});
    both.outputFile = file;
    const auto result = runner.Run(both);
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(Korvel::Testing::ReadFile(file), "out\nerr\n");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const auto target = root.Root() / "target";
    Korvel::Testing::WriteFile(target, "keep");
    const auto link = root.Root() / "link.log";
    std::filesystem::create_symlink(target, link);
    auto throughLink = Program("echo", {"x"});
    throughLink.outputFile = link;
    EXPECT_EQ(runner.Run(throughLink).status, -1);
    EXPECT_EQ(Korvel::Testing::ReadFile(target), "keep");
}

TEST(HostCommandRunnerTest, AProgramIsFoundAlongThePathLikeTheShellFindsIt) {
    Korvel::Testing::TestRoot root;
    const auto first = root.Root() / "first";
    const auto second = root.Root() / "second";
    Korvel::Testing::WriteFile(first / "tool", "not a program\n");        // not executable: skipped
    Korvel::Testing::WriteFile(second / "tool", "echo \"script $1\"\n");  // no "#!": the shell runs it
    std::filesystem::permissions(second / "tool", std::filesystem::perms::owner_all);
    const char* previous = std::getenv("PATH");
    const std::string saved = previous ? previous : "";
    setenv("PATH", (first.string() + ":" + second.string() + ":" + saved).c_str(), 1);
    Host::HostCommandRunner host;
    ICommandRunner& runner = host;
    const auto result = runner.Run(Program("tool", {"argument"}));
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "script argument\n");
}

TEST(HostCommandRunnerTest, AChildThatLeavesItsInputUnreadDoesNotEndTheCaller) {
    Host::HostCommandRunner host;
    ICommandRunner& runner = host;
    struct Case {
        CommandLine command;
        std::string output;
        int status;
    };
    // SIGPIPE is ignored in every program of the project: the feeding write fails with EPIPE.
    for (auto& test : std::vector<Case>{{Program("true"), "", 0},
                                        {Program("sh", {"-c", "head -c 5; exit 4"}), "iiiii", 4},
                                        {Program("sh", {"-c", "exec <&-; sleep 0.2; echo done"}), "done\n", 0}}) {
        test.command.input = std::string(1 << 20, 'i');
        const auto result = runner.Run(test.command);
        EXPECT_EQ(result.status, test.status) << Korvel::Testing::FakeCommandRunner::Join(test.command);
        EXPECT_EQ(result.output, test.output);
        EXPECT_FALSE(result.timedOut);
    }
}

TEST(HostCommandRunnerTest, ProgramsStartWithTheDefaultSignalState) {
    Korvel::Common::Platform::PrepareProgram();
    struct sigaction current {};
    sigaction(SIGPIPE, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN);

    // Whatever this thread blocks, the child starts with nothing blocked and the default
    // broken-pipe action: "yes" ends by SIGPIPE (141 in the shell) once "head" has read enough.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    Host::HostCommandRunner host;
    ICommandRunner& runner = host;
    const auto masks = runner.Run(Program("grep", {"-E", "^Sig(Blk|Ign)", "/proc/self/status"}));
    const auto pipeline = runner.RunShell("{ { yes; echo \"$?\" >&2; } | head -n 1 >/dev/null; } 2>&1");
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    std::istringstream lines(masks.output);
    std::string label, blockedMask, ignoredMask;
    lines >> label >> blockedMask >> label >> ignoredMask;
    EXPECT_EQ(blockedMask, "0000000000000000") << masks.output;
    EXPECT_EQ(std::stoull(ignoredMask, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u) << masks.output;
    EXPECT_EQ(pipeline.output, "141\n");
    EXPECT_EQ(pipeline.status, 0);
}

TEST(HostCommandRunnerTest, ATimeOutKillsTheWholeProcessGroup) {
    Korvel::Testing::TestRoot root;
    Host::HostCommandRunner host;
    ICommandRunner& runner = host;
    const auto pidFile = root.Root() / "pid";
    const auto started = std::chrono::steady_clock::now();
    const auto result = runner.RunShell("sleep 30 & echo $! > '" + pidFile.string() + "'; wait", 300ms);
    EXPECT_TRUE(result.timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);

    const pid_t background = std::stoi(Korvel::Testing::ReadFile(pidFile));
    EXPECT_TRUE(Eventually([&] { return ProcessGone(background); }));
}

TEST(HostCommandRunnerTest, AChildThatClosedItsOutputStillEndsAtTheTimeLimit) {
    Korvel::Testing::TestRoot root;
    Host::HostCommandRunner host;
    ICommandRunner& runner = host;
    const auto pidFile = root.Root() / "pid";
    const auto started = std::chrono::steady_clock::now();
    const auto result = runner.RunShell("echo $$ > '" + pidFile.string() + "'; exec >&-; sleep 30", 1s);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.waitStatus, SIGKILL);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);  // far from the child's 30 s
    const pid_t group = std::stoi(Korvel::Testing::ReadFile(pidFile));
    EXPECT_TRUE(Eventually([&] { return GroupGone(group); }));
}

TEST(HostCommandRunnerTest, TheDefaultTimeLimitIsASetting) {
    EXPECT_EQ(ICommandRunner::DefaultTimeout(), 300s);
    ICommandRunner::SetDefaultTimeout(0ms);  // refused: a run must have a bound
    EXPECT_EQ(ICommandRunner::DefaultTimeout(), 300s);
    ICommandRunner::SetDefaultTimeout(300ms);
    Host::HostCommandRunner host;
    ICommandRunner& runner = host;
    const auto result = runner.RunShell("sleep 30");
    ICommandRunner::SetDefaultTimeout(ICommandRunner::DEFAULT_TIMEOUT);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(ICommandRunner::DefaultTimeout(), 300s);
}

TEST(HostCommandRunnerTest, StartTellsWhetherTheProgramStartedAndThePidOfTheProcessRunningIt) {
    Korvel::Testing::TestRoot root;
    Host::HostCommandRunner host;
    ICommandRunner& runner = host;
    EXPECT_TRUE(runner.Start(Program("true")));
    EXPECT_FALSE(runner.Start(Program("/no/such/program")));
    EXPECT_FALSE(runner.Start(Program("no-such-program-here")));

    // The program writes its own pid and waits: the reported one is that process (the grandchild,
    // not the child that forked it and is gone).
    const auto file = root.Root() / "started.pid";
    const auto pid = runner.Start(Program("sh", {"-c", "echo $$ > \"$0\"; exec sleep 30", file.string()}));
    ASSERT_TRUE(pid);
    ASSERT_GT(*pid, 1u);
    std::string written;
    for (int tenths = 0; tenths < 100 && written.empty(); ++tenths) {
        std::this_thread::sleep_for(100ms);
        std::ifstream in(file);
        std::getline(in, written);
    }
    EXPECT_EQ(written, std::to_string(*pid));
    EXPECT_EQ(::kill(static_cast<pid_t>(*pid), SIGKILL), 0);
}

TEST(HostCommandRunnerTest, RunAsDropsToTheUserInTheChildOnly) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    Host::HostCommandRunner host;
    ICommandRunner& runner = host;
    auto command = Program("sh", {"-c", "id -u; id -g; id -G"});
    command.runAs = Host::HostUserDirectory().ByName("nobody");
    ASSERT_TRUE(command.runAs.has_value());
    const auto result = runner.Run(command);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.runAsError, 0);
    const std::string gid = std::to_string(command.runAs->gid);
    EXPECT_EQ(result.output, "65534\n" + gid + "\n" + gid + "\n");
    EXPECT_EQ(geteuid(), 0u);
    EXPECT_EQ(getuid(), 0u);

    const auto shell = runner.RunShellAs("id -u; id -G", *command.runAs);
    EXPECT_EQ(shell.status, 0);
    EXPECT_EQ(shell.output, "65534\n" + gid + "\n");

    const UserEntry ghost{"ghost", 4294967295u, 4294967295u, "/"};
    command.runAs = ghost;
    const auto refused = runner.Run(command);
    EXPECT_EQ(refused.runAsError, EINVAL);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(runner.RunShellAs("id -u", ghost).runAsError, EINVAL);
    EXPECT_FALSE(runner.Start(command));
}

// The child of a busy multithreaded process: other threads hold the allocator's, the logger's and
// the user database's locks at random moments of the fork. A child that needed any of them
// before exec would hang until its time limit; every run must end on its own.
TEST(HostCommandRunnerTest, RunAsInABusyProcessNeverHangs) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    Korvel::Testing::TestRoot root;
    root.UseHostClock();
    auto* logger = Korvel::Common::Logger::GetInstance();
    logger->SetLogFileName();
    logger->SetLogLevel(std::string("4"));
    const auto nobody = Host::HostUserDirectory().ByName("nobody");
    ASSERT_TRUE(nobody.has_value());

    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    busy.emplace_back([&] {
        std::vector<std::string> texts;
        while (!stop) {
            texts.emplace_back(std::string(64 + texts.size() % 4096, 'a'));
            if (texts.size() > 256) texts.clear();
        }
    });
    busy.emplace_back([&] {
        Host::HostSleeper sleeper;
        for (int i = 0; !stop; ++i) {
            KLOG_INF("busy line " + std::to_string(i));
            sleeper.SleepFor(1ms);
        }
    });
    busy.emplace_back([&] {
        Host::HostUserDirectory users;
        while (!stop) {
            [[maybe_unused]] const auto entry = users.ByName("nobody");
            gid_t groups[64];
            int count = 64;
            getgrouplist("nobody", nobody->gid, groups, &count);
        }
    });

    Host::HostCommandRunner host;
    ICommandRunner& runner = host;
    int failures = 0;
    for (int run = 0; run < 200 && failures < 3; ++run) {
        auto command = Program("id", {"-u"});
        command.runAs = nobody;
        const auto result = runner.Run(command, 10s);
        if (result.timedOut || result.status != 0 || result.output != "65534\n") {
            ++failures;
            ADD_FAILURE() << "run " << run << ": status " << result.status << ", timed out " << result.timedOut;
        }
    }
    stop = true;
    for (auto& thread : busy) thread.join();
    EXPECT_EQ(failures, 0);
}

}  // namespace
