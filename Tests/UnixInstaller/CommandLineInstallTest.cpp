#include "Tests/UnixInstaller/InstallerTestBase.h"
#include "UnixInstaller/AgentUnixInstaller/Installer.h"

#include <gmock/gmock.h>

namespace Korvel::Testing {
namespace {

using Korvel::UnixInstaller::Installer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The install command line, with the fake runner answering the script's run.
class CommandLineInstallTest : public InstallerTestBase {
protected:
    CommandLineInstallTest() { Write(Script(), "#!/bin/sh\n"); }

    std::string Script() const { return (MacOs() / "Korvel.Agent.Mac.x64.9.pkg.sh").string(); }
    std::string ShellAndScript() const { return "/bin/sh " + Script(); }

    /// Runs the install with these arguments after the program; standard output and error are kept.
    int Install(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), Program());
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int status = Installer(platform).Install(arguments);
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return status;
    }
    /// The arguments the script got (after the shell and the script path).
    std::vector<std::string> ScriptArguments() const {
        const auto lines = root.commandRunner->CommandLines();
        if (lines.size() != 1) return {"<" + std::to_string(lines.size()) + " runs>"};
        const auto& arguments = lines.front().arguments;
        if (lines.front().program != "/bin/sh" || arguments.empty() || arguments.front() != Script())
            return {"<other>"};
        return {arguments.begin() + 1, arguments.end()};
    }

    std::string out;
    std::string err;
};

TEST_F(CommandLineInstallTest, RunFormGivesTheScriptThreeWordsAsRootAndRecordsTheVersion) {
    const std::string url = "https://h/x?a='1'&b=$(id);c d";
    root.commandRunner->Answer(ShellAndScript() + " -- AGENT_SERVER_ADDRESS=" + url + " AGENT_PROFILE_ID=42",
                               "installed\n", 0);
    EXPECT_EQ(Install({" run ", url, "42"}), 0);
    EXPECT_THAT(ScriptArguments(), ElementsAre("--", "AGENT_SERVER_ADDRESS=" + url, "AGENT_PROFILE_ID=42"));
    const auto lines = root.commandRunner->CommandLines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_TRUE(lines.front().runAs.has_value());
    EXPECT_EQ(lines.front().runAs->uid, 0u);
    EXPECT_FALSE(std::filesystem::exists(VersionFile())) << "the fake script made no install folder";
    EXPECT_EQ(out, "Running command:\n'/bin/sh' '" + Script() +
                       "' '--' 'AGENT_SERVER_ADDRESS=https://h/x?a='\\''1'\\''&b=$(id);c d' "
                       "'AGENT_PROFILE_ID=42'\n");
    EXPECT_THAT(Log(), HasSubstr("Command execution result: installed\n"));
}

TEST_F(CommandLineInstallTest, UnusualButWellFormedValuesArriveUnchanged) {
    // Each value in a fresh runner of its own (the fake answers by the joined line).
    const std::vector<std::string> urls = {"https://h/" + std::string(8192, 'a'), "https://h/a\\b\\\\c",
                                           "https://h/\"quoted\""};
    for (const auto& url : urls) {
        FakeCommandRunner runner;
        Korvel::UnixInstaller::InstallerPlatform own{runner, platform.root, platform.users, platform.clock,
                                                     platform.sleeper};
        runner.Answer(ShellAndScript() + " -- AGENT_SERVER_ADDRESS=" + url + " AGENT_PROFILE_ID=7", "", 0);
        EXPECT_EQ(Installer(own).Install({Program(), "run", url, " 07 "}), 0);
        ASSERT_EQ(runner.CommandLines().size(), 1u);
        EXPECT_THAT(runner.CommandLines().front().arguments,
                    ElementsAre(Script(), "--", "AGENT_SERVER_ADDRESS=" + url, "AGENT_PROFILE_ID=7"));
    }
}

TEST_F(CommandLineInstallTest, OtherArgumentsArePassedOnWordForWord) {
    root.commandRunner->Answer(ShellAndScript() + " --flag a b ;x", "", 0);
    EXPECT_EQ(Install({"--flag", "a b", ";x"}), 0);
    EXPECT_THAT(ScriptArguments(), ElementsAre("--flag", "a b", ";x"));
    EXPECT_THAT(Log(), HasSubstr("No run argument detected, using arguments as is"));
}

TEST_F(CommandLineInstallTest, RunWithAnotherCountRunsNothing) {
    EXPECT_EQ(Install({"run", "https://h/"}), 1);
    EXPECT_THAT(Log(),
                HasSubstr("Run argument detected but not enough arguments provided. Expected 4 arguments, got 3\n"));
    EXPECT_EQ(Install({"run", "https://h/", "42", "x"}), 1);
    EXPECT_THAT(Log(), HasSubstr("Expected 4 arguments, got 5\n"));
    EXPECT_THAT(err, HasSubstr("Uncomplet arguments"));
    EXPECT_THAT(root.commandRunner->Calls(), IsEmpty());
}

TEST_F(CommandLineInstallTest, RefusedValuesRunNothingAndSayWhy) {
    EXPECT_EQ(Install({"run", "https://h/\nx", "42"}), 1);
    EXPECT_THAT(err, HasSubstr("URL is not correct"));
    EXPECT_EQ(Install({"run", "https://h/", "12a"}), 1);
    EXPECT_THAT(err, HasSubstr("The agent profile is incorrect"));
    EXPECT_THAT(root.commandRunner->Calls(), IsEmpty());
    EXPECT_THAT(Log(), ::testing::Not(HasSubstr("https://h/\nx")));
}

TEST_F(CommandLineInstallTest, NoScriptIsAFailureBeforeAnythingRuns) {
    std::filesystem::remove(Script());
    EXPECT_EQ(Install({"run", "https://h/", "42"}), 1);
    EXPECT_THAT(err, HasSubstr("Not agent SH file found"));
    EXPECT_THAT(root.commandRunner->Calls(), IsEmpty());
}

struct OutcomeCase {
    std::string name;
    Common::Platform::CommandResult result;
    int exitStatus;
    bool versionWritten;
    std::string error;
};

class ScriptOutcomeTest : public CommandLineInstallTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ScriptOutcomeTest, OnlyAScriptThatExitedZeroRecordsTheVersion) {
    std::filesystem::create_directories(InstallFolder());
    root.commandRunner->AnswerResult(ShellAndScript() + " -- AGENT_SERVER_ADDRESS=https://h/ AGENT_PROFILE_ID=1",
                                     GetParam().result);
    EXPECT_EQ(Install({"run", "https://h/", "1"}), GetParam().exitStatus);
    EXPECT_EQ(std::filesystem::exists(VersionFile()), GetParam().versionWritten);
    if (GetParam().versionWritten) {
        EXPECT_EQ(Read(VersionFile()), "9.25.2.2");
    }
    if (!GetParam().error.empty()) {
        EXPECT_THAT(err, HasSubstr(GetParam().error));
        EXPECT_THAT(Log(), HasSubstr(GetParam().error));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ScriptOutcomeTest,
    ::testing::Values(OutcomeCase{"Success", {"", 0, false, 0, 0}, 0, true, ""},
                      OutcomeCase{"ScriptFailed", {"no\n", 3, false, 0, 3 << 8}, 3, false, ""},
                      OutcomeCase{"CouldNotStart", {"", -1, false, 0, -1}, 1, false, "popen failed"},
                      OutcomeCase{"HitItsBound", {"", 137, true, 0, 9}, 1, false, "did not end in time"},
                      OutcomeCase{"RootRefused", {"", -1, false, 1, -1}, 1, false, "as root"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Korvel::Testing
