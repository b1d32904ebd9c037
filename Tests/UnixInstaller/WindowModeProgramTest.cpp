#include "Base/Common/Platform/Platform.h"
#include "Tests/UnixInstaller/WindowTestBase.h"

#include <gmock/gmock.h>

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

}  // namespace
}  // namespace Korvel::Testing
