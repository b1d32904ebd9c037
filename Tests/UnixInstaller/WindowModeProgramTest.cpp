#include "Base/Common/Platform/Platform.h"
#include "Tests/UnixInstaller/WindowTestBase.h"

#include "UnixInstaller/AgentUnixInstaller/GUI/InstallerMainWindow.h"

#include <gmock/gmock.h>

#include <QPushButton>

#include <cstdlib>

namespace Korvel::Testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The real program without arguments, one process per language: it shows the privacy-policy window
// on this test's Xvfb and is ended at a short bound; its log tells which translations it loaded.
class WindowModeProgramTest : public WindowTestBase {
protected:
    WindowModeProgramTest() {
        root.UseHostCommandRunner();
        std::filesystem::copy(std::filesystem::path(KORVEL_INSTALLER_PROGRAM).parent_path().parent_path(),
                              MacOs().parent_path(), std::filesystem::copy_options::recursive);
    }
    std::string RunFor(const std::string& languages) {
        Common::Platform::CommandLine command{
            "env",
            {"KORVEL_ROOT=" + root.Root().string(), "KORVEL_TESTING=1", "LANGUAGE=" + languages, "LC_ALL=en_US.UTF-8",
             "DISPLAY=" + Xvfb().Display(), "QT_QPA_PLATFORM=xcb", "unshare", "--pid", "--fork", "--mount-proc",
             Program()}};
        const auto result = Common::Platform::CommandRunner().Run(command, std::chrono::seconds(4));
        EXPECT_TRUE(result.timedOut) << "the window mode ended by itself: " << result.status << " " << result.output;
        return Log();
    }
};

TEST_F(WindowModeProgramTest, TheFirstKnownLanguageLoadsItsTranslations) {
    const std::string log = RunFor("fr:es");
    EXPECT_THAT(log, HasSubstr("No arguments provided, running in GUI mode\n"));
    EXPECT_THAT(log, HasSubstr("Translation loaded: qtbase_es.qm\n"));
    EXPECT_THAT(log, HasSubstr("Translation loaded: app_es.qm\n"));
}

TEST_F(WindowModeProgramTest, EnglishBeforePortugueseLoadsNothing) {
    EXPECT_THAT(RunFor("en:pt"), Not(HasSubstr("Translation loaded")));
}

TEST_F(WindowModeProgramTest, PortugueseWithoutTranslationFilesStillShowsTheWindows) {
    std::filesystem::remove_all(Resources() / "translations");
    const std::string log = RunFor("pt");
    EXPECT_THAT(log, HasSubstr("running in GUI mode"));
    EXPECT_THAT(log, Not(HasSubstr("Translation loaded")));
}

TEST_F(WindowModeProgramTest, TheMainWindowInstallsThroughTheRealProgramAndScript) {
    std::filesystem::copy_file(
        std::filesystem::path(KORVEL_FIXTURES_DIR) / "installer" / "Korvel.Agent.Mac.x64.9.fixture.sh",
        MacOs() / "Korvel.Agent.Mac.x64.9.fixture.sh");
    // A password in the URL goes to the script but into no log line, the elevated run's output included.
    Write(Resources() / "agent.config", "<url>https://u:secret@node/Conserver</url>\n<profile id=\"42\"/>\n");
    // The elevated program finds this test's root the way the installed one finds "/".
    const std::string previousRoot = std::getenv("KORVEL_ROOT") ? std::getenv("KORVEL_ROOT") : "";
    ::setenv("KORVEL_ROOT", root.Root().c_str(), 1);
    root.userDirectory->users.insert(root.userDirectory->users.begin(), {"root", 0, 0, "/root"});
    {
        Korvel::UnixInstaller::InstallerPlatform host{Common::Platform::CommandRunner(), platform.root, platform.users,
                                                      platform.clock, platform.sleeper};
        Korvel::UnixInstaller::InstallerMainWindow window(host, QString::fromStdString(Program()));
        window.show();
        Child<QPushButton>(window, "pushButton")->click();
        Settle();
    }
    ::setenv("KORVEL_ROOT", previousRoot.c_str(), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Installation is successful with version 9.25.2.2");
    EXPECT_EQ(Read(VersionFile()), "9.25.2.2");
    EXPECT_THAT(Log(), HasSubstr("Result from elevation command: Running command:\n"));
    EXPECT_THAT(Read(root.Root() / "installer-argv"),
                HasSubstr("AGENT_SERVER_ADDRESS=https://u:secret@node/Conserver"));
    EXPECT_THAT(Log(), HasSubstr("'AGENT_SERVER_ADDRESS=https://u:****@node/Conserver'"));
    EXPECT_THAT(Log(), Not(HasSubstr("secret")));
}

}  // namespace
}  // namespace Korvel::Testing
