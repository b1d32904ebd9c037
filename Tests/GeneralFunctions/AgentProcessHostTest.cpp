// CloseOtherAgentProcess with the real pgrep and a real process named like an agent. Signals go
// to the fake process table, so no real process is ended by the code under test.
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/AgentProcessFunctions.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace {

namespace Platform = Korvel::Common::Platform;

TEST(CloseOtherAgentProcessHost, FindsARunningAgentWithPgrep) {
    Korvel::Testing::TestRoot root;
    root.UseHostCommandRunner();
    const auto host = Platform::HostServices();
    const std::filesystem::path agent = root.Bin() / "Korvel.Agent.T";
    std::filesystem::copy_file("/bin/sleep", agent);
    ASSERT_TRUE(Platform::CommandRunner().Start({agent.string(), {"30"}, std::nullopt, std::nullopt}));

    // Find the started process through its executable path (bounded wait for it to appear).
    std::uint64_t started = 0;
    for (int attempt = 0; attempt < 200 && started == 0; ++attempt) {
        for (const auto& process : host.processTable->List())
            if (process.exe == agent) started = process.pid;
        if (started == 0) host.sleeper->SleepFor(std::chrono::milliseconds(10));
    }
    ASSERT_NE(started, 0u);

    root.processTable->currentPid = host.processTable->CurrentProcessId();
    CloseOtherAgentProcess();
    const auto signals = root.processTable->Signals();
    host.processTable->Signal(started, SIGKILL);
    EXPECT_TRUE(std::any_of(signals.begin(), signals.end(),
                            [&](const auto& sent) { return sent.pid == started && sent.signal == SIGTERM; }));
    for (const auto& sent : signals) EXPECT_NE(sent.pid, root.processTable->currentPid);
}

}  // namespace
