#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/Applications/ProgramFirstSteps.h"
#include "CORE/Applications/ServiceArguments.h"
#include "CORE/Applications/TrayIcon.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Korvel::Common::Logger;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::TestRoot;
using Korvel::Testing::WriteFile;

/// A root whose log is in place, as main leaves it before the modes run.
struct ArgumentsRoot {
    ArgumentsRoot() { Logger::GetInstance()->SetLogNameAndLevel(); }
    TestRoot root;
};

std::wstring Wide(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ProcessArguments, TheLastModeWordWinsAndOnlyWholeWordsCount) {
    struct Case {
        std::vector<std::string> arguments;
        int mode;
        bool userFolders;
    };
    const Case cases[] = {
        {{}, 0, false},
        {{"/bin/Korvel.Agent.NuclixService"}, 0, false},
        {{"prog", "service-nosvc"}, 1, false},
        {{"prog", "user-mode"}, 2, true},
        {{"prog", "tabulo-inventory-mode"}, 3, true},
        {{"prog", "agent-icon", "--port=1", "--file=f"}, 4, false},
        {{"prog", "tabulo-inventory-mode", "service-nosvc"}, 1, false},
        {{"prog", "service-nosvc", "user-mode"}, 2, true},
        {{"prog", "Service-nosvc", "service-nosvc ", "--service-nosvc", "unknown"}, 0, false},
        // The program path is examined like every other argument.
        {{"service-nosvc"}, 1, false},
    };
    for (const auto& test : cases) {
        ArgumentsRoot fixture;
        std::vector<std::wstring> arguments;
        for (const auto& argument : test.arguments) arguments.push_back(Wide(argument));
        EXPECT_EQ(Korvel::CORE::ProcessArguments(arguments), test.mode) << test.arguments.size();
        const auto logs = Logger::GetInstance()->GetLogsDir();
        EXPECT_EQ(logs == fixture.root.Home() / "Korvel" / "Korvel AGENT 9" / "logs", test.userFolders)
            << "mode " << test.mode << " logs in " << logs;
    }
}

TEST(ProcessArguments, FlagsActInCommandLineOrder) {
    ArgumentsRoot fixture;
    const auto logs = fixture.root.ServiceDir("logs");
    WriteFile(logs / "Korvel.Agent.log", "old line\n");
    // The level is written, the log emptied and the wait taken, one after the other.
    Korvel::CORE::ProcessArguments({L"prog", L"--log-level=63", L"--reset-log", L"--start-delayed", L"--log-level=x"});
    EXPECT_EQ(Korvel::Testing::ReadFile(logs / "LogLevel.log"), "6");
    EXPECT_EQ(Korvel::Testing::ReadFile(logs / "Korvel.Agent.log"), "");
    EXPECT_EQ(fixture.root.sleeper->Sleeps(), std::vector<std::chrono::milliseconds>{std::chrono::seconds(5)});
}

TEST(ResetDataBaseFile, RemovesTheDatabaseWithItsLogFilesOnly) {
    ArgumentsRoot fixture;
    const auto data = fixture.root.ServiceDir("data");
    const auto database = data / "Agent.9.25.1.0.sqlite3";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) WriteFile(database.string() + suffix, "x");
    Korvel::CORE::ResetDataBaseFile();
    EXPECT_FALSE(fs::exists(database));
    EXPECT_FALSE(fs::exists(database.string() + "-wal"));
    EXPECT_FALSE(fs::exists(database.string() + "-shm"));
    EXPECT_TRUE(fs::exists(database.string() + "-journal"));
    // Nothing there any more: nothing to report.
    Korvel::CORE::ResetDataBaseFile();
    EXPECT_TRUE(Korvel::Testing::ReadLogLines(fixture.root.LogFile()).empty());
}

TEST(ResetDataBaseFile, AFileThatCannotBeRemovedKeepsItsWriteAheadLog) {
    ArgumentsRoot fixture;
    const auto database = fixture.root.ServiceDir("data") / "Agent.9.25.1.0.sqlite3";
    // A non-empty folder where the file is: it cannot be removed.
    WriteFile(database / "inside", "x");
    WriteFile(database.string() + "-wal", "frames");
    Korvel::CORE::ResetDataBaseFile();
    EXPECT_TRUE(fs::exists(database.string() + "-wal"));
}

TEST(GetConfigurationFromFile, DecodesTheFirstTokenOfAgentConfigBin) {
    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: no file; "<dir>": a folder of that name
        std::string expected;
        bool reportsMissing;
    };
    const Case cases[] = {
        {"two tokens", Base64Encode("first profile") + " " + Base64Encode("second"), "first profile", false},
        {"blanks around", "\n  " + Base64Encode("{\"profile\":1}") + "  \n", "{\"profile\":1}", false},
        {"empty file", std::string(), "", false},
        {"a folder of that name", std::string("<dir>"), "", false},
        {"no file", std::nullopt, "", true},
    };
    for (const auto& test : cases) {
        ArgumentsRoot fixture;
        const auto file = fixture.root.Bin() / "agent_config.bin";
        if (test.content && *test.content == "<dir>")
            fs::create_directories(file);
        else if (test.content)
            WriteFile(file, *test.content);
        EXPECT_EQ(Korvel::CORE::GetConfigurationFromFile(), test.expected) << test.name;
        const auto log = fixture.root.LogFile();
        EXPECT_EQ(FindLogLines(log, "File not found " + file.string()).size(), test.reportsMissing ? 1u : 0u)
            << test.name;
        EXPECT_EQ(FindLogLines(log, "Configuration file not found (Agent profile) not found. Cannot start").size(),
                  test.reportsMissing ? 1u : 0u)
            << test.name;
    }
}

TEST(GetConfigurationFromArguments, TheLastConfigurationWins) {
    const std::wstring first = L"--configuration=" + Wide(Base64Encode("one"));
    const std::wstring second = L"--configuration=" + Wide(Base64Encode("two"));
    const struct {
        std::vector<std::wstring> arguments;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{L"prog", first}, "one"},
        {{L"prog", first, L"user-mode", second}, "two"},
        {{L"prog", first, L"--configuration="}, "one"},
        {{L"prog", L"x--configuration=b25l"}, ""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Korvel::CORE::GetConfigurationFromArguments(test.arguments), test.expected) << test.arguments.size();
}

TEST(ParseArguments, ANonAsciiPathReachesTheTrayIconModeUnchanged) {
    const std::string path = "/tmp/tray-ünïcødé описание.txt";
    std::string program = "prog";
    std::string file = "--file=" + path;
    char* argv[] = {program.data(), file.data(), nullptr};
    const auto arguments = Korvel::CORE::ParseArguments(argv, 2);
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(Korvel::CORE::GetTrayIconFile(Korvel::CORE::GetIconParameters(arguments)), path);
}

// The first steps of main, up to the dispatch: the trace comes before the thread gets its name.
TEST(RunProgramMain, MainTracesItsStartBeforeItsFirstMessage) {
    TestRoot root;
    Logger::GetInstance()->SetLogLevel("7");
    std::string program = "prog";
    char* argv[] = {program.data(), nullptr};
    int dispatchedMode = -1;
    EXPECT_EQ(Korvel::CORE::RunProgramMain(1, argv,
                                           [&](int mode, const std::vector<std::wstring>&) {
                                               dispatchedMode = mode;
                                               return 0;
                                           }),
              0);
    EXPECT_EQ(dispatchedMode, 0);
    const auto trace = FindLogLines(root.LogFile(), "Main running");
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].level, "DET");
    const auto first = FindLogLines(root.LogFile(), "First message");
    ASSERT_FALSE(first.empty());
    const auto text = Korvel::Testing::ReadFile(root.LogFile());
    EXPECT_LT(text.find("Main running"), text.find("First message"));
}

}  // namespace
