#include "Tests/UnixInstaller/WindowTestBase.h"
#include "UnixInstaller/AgentUnixInstaller/GUI/InstallerMainWindow.h"

#include <gmock/gmock.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Korvel::Testing {
namespace {

using Korvel::UnixInstaller::InstallerMainWindow;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

/// A fake runner whose runs also create the install folder (an install that worked).
class InstallingRunner : public FakeCommandRunner {
public:
    explicit InstallingRunner(std::filesystem::path folder) : _folder(std::move(folder)) {}
    Common::Platform::CommandResult Run(const Common::Platform::CommandLine& command,
                                        std::chrono::milliseconds timeout) override {
        std::filesystem::create_directories(_folder);
        return FakeCommandRunner::Run(command, timeout);
    }

private:
    std::filesystem::path _folder;
};

class InstallerMainWindowTest : public WindowTestBase {
protected:
    InstallerMainWindowTest() {
        Write(Resources() / "agent.config",
              "<Configuration>\n<url>https://node/Conserver</url>\n<profile id=\"42\"/>\n");
    }
    std::string ElevatedKey() const { return Program() + " run https://node/Conserver 42"; }
    void Enter(InstallerMainWindow& window, const QString& id, const QString& url) {
        Child<QLineEdit>(window, "ID")->setText(id);
        Child<QLineEdit>(window, "URL")->setText(url);
    }
    void Next(InstallerMainWindow& window) {
        Child<QPushButton>(window, "pushButton")->click();
        Settle();
    }
};

TEST_F(InstallerMainWindowTest, TheFormShowsTheValuesOfAgentConfig) {
    InstallerMainWindow window(platform, QString::fromStdString(Program()));
    ShowAndScreenshot(window, "installer_main_window");
    EXPECT_EQ(window.windowTitle(), "Korvel Agent 9");
    EXPECT_EQ(window.size(), QSize(385, 213));
    struct Expected {
        const char* name;
        QRect geometry;
    };
    for (const auto& expected : {Expected{"label", {20, 50, 161, 21}}, Expected{"label_2", {20, 90, 161, 21}},
                                 Expected{"ID", {185, 50, 171, 21}}, Expected{"URL", {185, 90, 171, 21}},
                                 Expected{"pushButton", {250, 150, 113, 32}}}) {
        auto* widget = Child<QWidget>(window, expected.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), expected.geometry) << expected.name;
    }
    EXPECT_EQ(Child<QLabel>(window, "label")->text(), "Agent profile ID:");
    EXPECT_EQ(Child<QLabel>(window, "label_2")->text(), "Server URL:");
    EXPECT_EQ(Child<QPushButton>(window, "pushButton")->text(), "Next");
    EXPECT_EQ(Child<QLineEdit>(window, "ID")->text(), "42");
    EXPECT_EQ(Child<QLineEdit>(window, "URL")->text(), "https://node/Conserver");
}

TEST_F(InstallerMainWindowTest, WithoutAgentConfigTheFieldsShowTheDefaults) {
    std::filesystem::remove(Resources() / "agent.config");
    InstallerMainWindow window(platform, QString::fromStdString(Program()));
    EXPECT_EQ(Child<QLineEdit>(window, "ID")->text(), "0");
    EXPECT_EQ(Child<QLineEdit>(window, "URL")->text(), "https://localhost/Conserver");
}

TEST_F(InstallerMainWindowTest, BadValuesAreRefusedBeforeAnythingRuns) {
    InstallerMainWindow window(platform, QString::fromStdString(Program()));
    window.show();
    struct Case {
        QString id;
        QString url;
        QString title;
        QString text;
    };
    for (const auto& bad : {Case{"42", "", "URL", "URL is not correct"}, Case{"42", "foo", "URL", "URL is not correct"},
                            Case{"42", "https://h/\nx", "URL", "URL is not correct"},
                            Case{"12a", "https://h/", "ID", "The agent profile is incorrect"},
                            Case{"99999999999", "https://h/", "ID", "The agent profile is incorrect"}}) {
        const std::size_t before = Boxes().size();
        Enter(window, bad.id, bad.url);
        Next(window);
        ASSERT_EQ(Boxes().size(), before + 1) << bad.url.toStdString();
        EXPECT_EQ(Boxes().back().icon, QMessageBox::Warning);
        EXPECT_EQ(Boxes().back().title, bad.title);
        EXPECT_EQ(Boxes().back().text, bad.text);
        EXPECT_TRUE(window.isVisible());
    }
    EXPECT_THAT(root.commandRunner->Calls(), IsEmpty());
    EXPECT_THAT(Log(), ::testing::Not(HasSubstr("Command to elevate")));
}

TEST_F(InstallerMainWindowTest, TheSameVersionAsksAndNoClosesWithoutRunning) {
    Write(VersionFile(), "9.25.2.2");
    InstallerMainWindow window(platform, QString::fromStdString(Program()));
    window.show();
    Answer(QMessageBox::No);
    Next(window);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].icon, QMessageBox::Question);
    EXPECT_EQ(Boxes()[0].title, "Same version");
    EXPECT_EQ(Boxes()[0].text, "Do you want to continue with the installation to update server URL?");
    EXPECT_EQ(Boxes()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_FALSE(window.isVisible());
    EXPECT_THAT(root.commandRunner->Calls(), IsEmpty());
}

TEST_F(InstallerMainWindowTest, AHigherInstalledVersionIsRefused) {
    Write(VersionFile(), "9.25.2.10");
    InstallerMainWindow window(platform, QString::fromStdString(Program()));
    window.show();
    Next(window);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(Boxes()[0].title, "Agent");
    EXPECT_EQ(Boxes()[0].text, "The agent version installed is higher than the version you want to install.");
    EXPECT_EQ(Boxes()[0].buttons, QMessageBox::Close);
    EXPECT_FALSE(window.isVisible());
    EXPECT_THAT(root.commandRunner->Calls(), IsEmpty());
}

TEST_F(InstallerMainWindowTest, AnInstallThatMakesTheFolderSucceedsWithoutWaiting) {
    InstallingRunner runner(InstallFolder());
    Korvel::UnixInstaller::InstallerPlatform own{runner, platform.root, platform.users, platform.clock,
                                                 platform.sleeper};
    runner.Answer(ElevatedKey(), "root run output", 0);
    InstallerMainWindow window(own, QString::fromStdString(Program()));
    window.show();
    Enter(window, " 42 ", "  https://node/Conserver ");
    Next(window);
    ASSERT_EQ(runner.CommandLines().size(), 1u);
    const auto run = runner.CommandLines().front();
    EXPECT_EQ(run.program, Program());
    EXPECT_THAT(run.arguments, ElementsAre("run", "https://node/Conserver", "42"));
    ASSERT_TRUE(run.runAs.has_value());
    EXPECT_EQ(run.runAs->uid, 0u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].icon, QMessageBox::Information);
    EXPECT_EQ(Boxes()[0].title, "Installation result");
    EXPECT_EQ(Boxes()[0].text, "Installation is successful with version 9.25.2.2");
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
    EXPECT_FALSE(window.isVisible());
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("Command to elevate: '" + Program() + "' 'run' 'https://node/Conserver' '42'\n"));
    EXPECT_THAT(log, HasSubstr("Result from elevation command: root run output\n"));
    EXPECT_THAT(log, HasSubstr("metadata change time is greater than init time: 1, "));
}

TEST_F(InstallerMainWindowTest, TheElevatedRunGetsTheUrlAndTheLogItsPasswordMasked) {
    InstallingRunner runner(InstallFolder());
    Korvel::UnixInstaller::InstallerPlatform own{runner, platform.root, platform.users, platform.clock,
                                                 platform.sleeper};
    const std::string url = "https://u:secret@node/Conserver";
    // What the run prints may carry the URL whole (a script that echoes its arguments).
    runner.Answer(Program() + " run " + url + " 42", "script got AGENT_SERVER_ADDRESS=" + url + "\n", 0);
    InstallerMainWindow window(own, QString::fromStdString(Program()));
    window.show();
    Enter(window, "42", QString::fromStdString(url));
    Next(window);
    ASSERT_EQ(runner.CommandLines().size(), 1u);
    EXPECT_THAT(runner.CommandLines().front().arguments, ElementsAre("run", url, "42"));
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("Command to elevate: '" + Program() + "' 'run' 'https://u:****@node/Conserver' '42'\n"));
    EXPECT_THAT(log, HasSubstr("Elevating command: '" + Program() + "' 'run' 'https://u:****@node/Conserver' '42'\n"));
    EXPECT_THAT(
        log,
        HasSubstr("Result from elevation command: script got AGENT_SERVER_ADDRESS=https://u:****@node/Conserver\n"));
    EXPECT_THAT(log, Not(HasSubstr("secret")));
}

TEST_F(InstallerMainWindowTest, AnUntouchedFolderFailsAfterTheTwoMinuteWait) {
    std::filesystem::create_directories(InstallFolder());
    root.commandRunner->Answer(ElevatedKey(), "", 0);
    InstallerMainWindow window(platform, QString::fromStdString(Program()));
    window.show();
    Next(window);
    EXPECT_EQ(root.sleeper->Sleeps(), std::vector<std::chrono::milliseconds>(24, std::chrono::seconds(5)));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(Boxes()[0].text, "Installation failed");
    EXPECT_THAT(Log(), HasSubstr("Korvel folder already exists, getting metadata change time before installation: "));
}

TEST_F(InstallerMainWindowTest, AFailedElevatedRunFailsAtOnce) {
    root.commandRunner->Answer(ElevatedKey(), "", 1);
    InstallerMainWindow window(platform, QString::fromStdString(Program()));
    window.show();
    Next(window);
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].title, "Installation result");
    EXPECT_EQ(Boxes()[0].text, "Installation failed");
    EXPECT_THAT(Log(), HasSubstr("greater than init time: 0, N/A\n"));
}

}  // namespace
}  // namespace Korvel::Testing
