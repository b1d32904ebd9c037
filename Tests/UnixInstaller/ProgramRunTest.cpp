#include "Base/Common/Platform/Platform.h"
#include "Tests/UnixInstaller/InstallerTestBase.h"

#include <gmock/gmock.h>

namespace Korvel::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The real program, copied under the test root with the fixture install script beside it, run in a
// PID namespace of its own (its name holds the agent's) with the host runner.
class ProgramRunTest : public InstallerTestBase {
protected:
    ProgramRunTest() {
        root.UseHostCommandRunner();
        std::filesystem::copy_file(KORVEL_INSTALLER_PROGRAM, Program());
        std::filesystem::copy_file(
            std::filesystem::path(KORVEL_FIXTURES_DIR) / "installer" / "Korvel.Agent.Mac.x64.9.fixture.sh", Script());
    }

    std::filesystem::path Script() const { return MacOs() / "Korvel.Agent.Mac.x64.9.fixture.sh"; }

    Common::Platform::CommandResult RunProgram(const std::vector<std::string>& arguments) {
        Common::Platform::CommandLine command{"env",
                                              {"KORVEL_ROOT=" + root.Root().string(), "KORVEL_TESTING=1", "unshare",
                                               "--pid", "--fork", "--mount-proc", Program()}};
        command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
        return Common::Platform::CommandRunner().Run(command, std::chrono::seconds(60));
    }
    static Common::Platform::CommandResult RunOnHost(const std::string& program, std::vector<std::string> arguments) {
        return Common::Platform::CommandRunner().Run({program, std::move(arguments)}, std::chrono::seconds(30));
    }
    std::vector<std::string> ScriptArguments() const {
        const std::string recorded = Read(root.Root() / "installer-argv");
        std::vector<std::string> words;
        std::string word;
        for (const char character : recorded) {
            if (character == '\0') {
                words.push_back(word);
                word.clear();
            } else {
                word += character;
            }
        }
        return words;
    }
};

TEST_F(ProgramRunTest, RunFormInstallsThroughTheScriptAsRoot) {
    const std::string url = "https://h/x?a='1'&b=$(id);c d";
    const auto result = RunProgram({"run", url, "42"});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_THAT(ScriptArguments(), ElementsAre("--", "AGENT_SERVER_ADDRESS=" + url, "AGENT_PROFILE_ID=42"));
    EXPECT_EQ(Read(root.Root() / "installer-uid"), "0\n");
    EXPECT_EQ(Read(VersionFile()), "9.25.2.2");
    EXPECT_THAT(result.output, HasSubstr("Running command:\n"));
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("Starting installer with PID: "));
    EXPECT_THAT(log, HasSubstr("Arguments provided, running in command line mode\n"));
    EXPECT_THAT(log, HasSubstr("Command execution result: fixture install script ran\n"));
    EXPECT_THAT(log, HasSubstr("Installation process finished, exiting installer\n"));
}

TEST_F(ProgramRunTest, AUrlPasswordReachesTheScriptButNoLogLine) {
    const std::string url = "https://u:secret@h/x";
    const auto result = RunProgram({"run", url, "42"});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_THAT(ScriptArguments(), ElementsAre("--", "AGENT_SERVER_ADDRESS=" + url, "AGENT_PROFILE_ID=42"));
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("Executing command: "));
    EXPECT_THAT(log, HasSubstr("'AGENT_SERVER_ADDRESS=https://u:****@h/x'"));
    EXPECT_EQ(RunOnHost("grep", {"-c", "secret", LogFile().string()}).output, "0\n");
    EXPECT_THAT(result.output, Not(HasSubstr("secret")));
}

// A password with characters that no URL holds unencoded still reaches the script whole, and no
// part of it reaches the log file (two lines give the command) or standard output (one line).
TEST_F(ProgramRunTest, NoPasswordReachesALogLineWhateverItHolds) {
    const std::string passwords[] = {"se cret", "se\"cret",          "se<cret",     "se>cret",
                                     "se`cret", "s'e c\"r<e>t`cret", "se:c%40cret", "se%20cret"};
    for (const auto& password : passwords) {
        SCOPED_TRACE(password);
        std::filesystem::remove(LogFile());
        const std::string url = "https://u:" + password + "@h/x";
        const auto result = RunProgram({"run", url, "42"});
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_THAT(ScriptArguments(), ElementsAre("--", "AGENT_SERVER_ADDRESS=" + url, "AGENT_PROFILE_ID=42"));
        const std::string log = Log();
        EXPECT_THAT(log, HasSubstr("Executing command: "));
        EXPECT_THAT(log, Not(HasSubstr("cret")));
        EXPECT_THAT(result.output, Not(HasSubstr("cret")));
        const std::string masked = "'AGENT_SERVER_ADDRESS=https://u:****@h/x'";
        std::size_t inLog = 0;
        for (auto at = log.find(masked); at != std::string::npos; at = log.find(masked, at + 1)) ++inLog;
        EXPECT_EQ(inLog, 2u);
        EXPECT_THAT(result.output, HasSubstr(masked));
    }
}

TEST_F(ProgramRunTest, AFailingScriptGivesItsStatusAndNoVersion) {
    Write(root.Root() / "installer-status", "3");
    Write(root.Root() / "installer-silent", "");
    std::filesystem::permissions(Script(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto result = RunProgram({"run", "https://h/", "42"});
    EXPECT_EQ(result.status, 3) << result.output;
    EXPECT_FALSE(std::filesystem::exists(VersionFile()));
    EXPECT_THAT(Log(), HasSubstr("Command execution result: \n"));  // the script printed nothing
}

TEST_F(ProgramRunTest, OneOtherArgumentIsPassedToTheScript) {
    const auto result = RunProgram({"--flag"});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_THAT(ScriptArguments(), ElementsAre("--flag"));
}

TEST_F(ProgramRunTest, NoScriptEndsWithOneAndWritesNothing) {
    std::filesystem::remove(Script());
    const auto result = RunProgram({"run", "https://h/", "42"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(Log(), HasSubstr("Not agent SH file found"));
    EXPECT_FALSE(std::filesystem::exists(InstallFolder()));
}

TEST_F(ProgramRunTest, TheProgramLinksNoLibraryOfTheAgent) {
    const auto result = Common::Platform::CommandRunner().Run({"readelf", {"-d", Program()}}, std::chrono::seconds(30));
    ASSERT_EQ(result.status, 0);
    EXPECT_THAT(result.output, HasSubstr("libQt6Core"));
    EXPECT_THAT(result.output, Not(HasSubstr("Korvel.Agent.Common")));
}

}  // namespace
}  // namespace Korvel::Testing
