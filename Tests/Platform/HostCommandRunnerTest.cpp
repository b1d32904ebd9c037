#include "Base/Common/Platform/Host/HostClock.h"
#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Base/Common/Platform/Host/HostUserDirectory.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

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

TEST(HostCommandRunnerTest, ReportsExitStatusAndSignals) {
    Host::HostCommandRunner host;
    ICommandRunner& runner = host;
    struct Case {
        std::string line;
        int status;
    };
    for (const auto& test : std::vector<Case>{{"exit 0", 0},
                                              {"exit 3", 3},
                                              {"exit 255", 255},
                                              {"kill -9 $$", 137},
                                              {"no-such-program-here 2>/dev/null", 127}}) {
        const auto result = runner.RunShell(test.line);
        EXPECT_EQ(result.status, test.status) << test.line;
        EXPECT_FALSE(result.timedOut) << test.line;
    }
    EXPECT_EQ(runner.Run(Program("/no/such/program")).status, 127);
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
    Host::HostSleeper sleeper;
    for (int i = 0; i < 100 && !ProcessGone(background); ++i) sleeper.SleepFor(20ms);
    EXPECT_TRUE(ProcessGone(background));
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

    command.runAs = UserEntry{"ghost", 4294967295u, 4294967295u, "/"};
    const auto refused = runner.Run(command);
    EXPECT_EQ(refused.runAsError, EINVAL);
    EXPECT_EQ(refused.output, "");
}

}  // namespace
