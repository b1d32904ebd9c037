// Ending the other agent processes at start.
#include "Base/Common/Util/AgentProcessFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

using Korvel::Testing::FindLogLines;

std::vector<std::uint64_t> SignalledPids(const Korvel::Testing::TestRoot& root) {
    std::vector<std::uint64_t> pids;
    for (const auto& sent : root.processTable->Signals()) {
        EXPECT_EQ(sent.signal, SIGTERM);
        pids.push_back(sent.pid);
    }
    return pids;
}

TEST(CloseOtherAgentProcess, SignalsEveryOtherAgentButItself) {
    Korvel::Testing::TestRoot root;
    Korvel::Common::Logger::GetInstance()->SetLogNameAndLevel();
    Korvel::Common::Logger::GetInstance()->SetLogLevel(std::string("5"));
    root.processTable->currentPid = 4242;
    root.commandRunner->Answer("pgrep Korvel.Agent", "101\n4242\n202\n");
    CloseOtherAgentProcess();
    EXPECT_EQ(SignalledPids(root), (std::vector<std::uint64_t>{101, 202}));
    EXPECT_EQ(root.commandRunner->Calls(), (std::vector<std::string>{"pgrep Korvel.Agent"}));
    EXPECT_EQ(FindLogLines(root.LogFile(), "No se puede finalizar el proceso con pid: 4242").size(), 1u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Close other korvel agent process").size(), 1u);
}

TEST(CloseOtherAgentProcess, LinesThatAreNotPidsAreSkipped) {
    Korvel::Testing::TestRoot root;
    root.commandRunner->Answer("pgrep Korvel.Agent",
                               "abc\n12x\n-5\n\n 303 \n0\n99999999999999999999999\n1;kill 1\n404");
    CloseOtherAgentProcess();
    EXPECT_EQ(SignalledPids(root), (std::vector<std::uint64_t>{303, 404}));
}

TEST(CloseOtherAgentProcess, UnknownOwnPidSignalsNobody) {
    Korvel::Testing::TestRoot root;
    root.processTable->currentPid = 0;
    root.commandRunner->Answer("pgrep Korvel.Agent", "101\n202\n");
    CloseOtherAgentProcess();
    EXPECT_TRUE(root.processTable->Signals().empty());
}

TEST(CloseOtherAgentProcess, NoOtherAgentNoSignal) {
    Korvel::Testing::TestRoot root;
    root.commandRunner->Answer("pgrep Korvel.Agent", "", 1);
    CloseOtherAgentProcess();
    EXPECT_TRUE(root.processTable->Signals().empty());
}

}  // namespace

namespace {

TEST(ExitCurrentProcessDeathTest, EndsWithTheStatusRunningQuickExitHandlersOnly) {
    // Threads of the agent may still run at the end: no static object is destroyed under them.
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("exit handler ran", stderr); });
            std::at_quick_exit([] { std::fputs("quick exit handler ran", stderr); });
            ExitCurrentProcess(3);
        },
        ::testing::ExitedWithCode(3), "^quick exit handler ran$");
}

}  // namespace

namespace {

TEST(QuickExitCurrentProcessDeathTest, EndsWithTheStatusRunningQuickExitHandlersOnly) {
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("exit handler ran", stderr); });
            std::at_quick_exit([] { std::fputs("quick exit handler ran", stderr); });
            QuickExitCurrentProcess(1);
        },
        ::testing::ExitedWithCode(1), "^quick exit handler ran$");
}

}  // namespace
