#include "Tests/UnixInstaller/WindowTestBase.h"
#include "UnixInstaller/AgentUnixInstaller/GUI/InstallerLanguage.h"
#include "UnixInstaller/AgentUnixInstaller/GUI/InstallerMainWindow.h"
#include "UnixInstaller/AgentUnixInstaller/GUI/PrivacyPolicyWindow.h"
#include "UnixInstaller/AgentUnixInstaller/GUI/UninstallerWindow.h"
#include "UnixInstaller/AgentUnixInstaller/InstallerEntry.h"

#include <gmock/gmock.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTranslator>

namespace Korvel::Testing {
namespace {

using Korvel::UnixInstaller::InstallerEntry;
using Korvel::UnixInstaller::InstallerLanguage;
using Korvel::UnixInstaller::InstallerMainWindow;
using Korvel::UnixInstaller::PrivacyPolicyWindow;
using Korvel::UnixInstaller::UninstallerWindow;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// A slow uninstall: the folder goes away at the given sleep.
class RemovingSleeper : public FakeSleeper {
public:
    RemovingSleeper(std::filesystem::path folder, std::size_t removeAt)
        : _folder(std::move(folder)), _removeAt(removeAt) {}
    void SleepFor(std::chrono::milliseconds duration) override {
        FakeSleeper::SleepFor(duration);
        if (Sleeps().size() == _removeAt) std::filesystem::remove_all(_folder);
    }

private:
    std::filesystem::path _folder;
    std::size_t _removeAt;
};

class UninstallerWindowTest : public WindowTestBase {
protected:
    UninstallerWindowTest() {
        Write(InstallFolder() / "UninstallAgent.sh", "");
        Write(Resources() / "agent.config", "<url>https://node/Conserver</url>\n<profile id=\"42\"/>\n");
    }
    std::string UninstallKey() const { return "/bin/sh " + (InstallFolder() / "UninstallAgent.sh").string(); }
    void Ok(UninstallerWindow& window) {
        Child<QDialogButtonBox>(window, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        Settle();
    }
};

TEST_F(UninstallerWindowTest, ModifyShowsTheMainWindowWithTheValuesReadAtStart) {
    InstallerMainWindow installerWindow(platform, QString::fromStdString(Program()));
    UninstallerWindow window(platform, installerWindow);
    ShowAndScreenshot(window, "uninstaller_window");
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Korvel Agent 9 \u2013 Uninstall"));
    EXPECT_EQ(window.size(), QSize(441, 186));
    EXPECT_EQ(Child<QLabel>(window, "label")->geometry(), QRect(40, 20, 341, 16));
    EXPECT_EQ(Child<QLabel>(window, "label")->text(), "What do you want to do with the installed agent?");
    EXPECT_EQ(Child<QRadioButton>(window, "modify")->geometry(), QRect(30, 60, 330, 20));
    EXPECT_EQ(Child<QRadioButton>(window, "modify")->text(), "Modify agent settings");
    EXPECT_TRUE(Child<QRadioButton>(window, "modify")->isChecked());
    EXPECT_EQ(Child<QRadioButton>(window, "uninstall")->geometry(), QRect(30, 100, 161, 20));
    EXPECT_EQ(Child<QRadioButton>(window, "uninstall")->text(), "Uninstall agent");
    auto* buttons = Child<QDialogButtonBox>(window, "buttonBox");
    EXPECT_EQ(buttons->geometry(), QRect(250, 140, 164, 32));
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    Write(Resources() / "agent.config", "<url>https://changed/</url>\n");  // read at start, not now
    Ok(window);
    EXPECT_TRUE(installerWindow.isVisible());
    EXPECT_EQ(Child<QLineEdit>(installerWindow, "URL")->text(), "https://node/Conserver");
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_THAT(root.commandRunner->Calls(), IsEmpty());
}

TEST_F(UninstallerWindowTest, UninstallWaitsUpToFourSecondsForTheFolderToGo) {
    struct Case {
        std::size_t removeAt;
        std::size_t sleeps;
        const char* text;
    };
    for (const auto& uninstall :
         {Case{12, 12, "Agent was successfully uninstalled"}, Case{0, 16, "The agent was not uninstalled"}}) {
        Write(InstallFolder() / "UninstallAgent.sh", "");
        FakeCommandRunner runner;
        runner.Answer(UninstallKey(), "", 0);
        RemovingSleeper sleeper(InstallFolder(), uninstall.removeAt);
        Korvel::UnixInstaller::InstallerPlatform own{runner, platform.root, platform.users, platform.clock, sleeper};
        InstallerMainWindow installerWindow(own, QString::fromStdString(Program()));
        UninstallerWindow window(own, installerWindow);
        window.show();
        Child<QRadioButton>(window, "uninstall")->click();
        const std::size_t before = Boxes().size();
        Ok(window);
        ASSERT_EQ(runner.CommandLines().size(), 1u);
        EXPECT_EQ(runner.CommandLines()[0].program, "/bin/sh");
        EXPECT_THAT(runner.CommandLines()[0].arguments, ElementsAre((InstallFolder() / "UninstallAgent.sh").string()));
        EXPECT_EQ(runner.CommandLines()[0].runAs->uid, 0u);
        EXPECT_EQ(sleeper.Sleeps(),
                  std::vector<std::chrono::milliseconds>(uninstall.sleeps, std::chrono::milliseconds(250)));
        ASSERT_EQ(Boxes().size(), before + 1);
        EXPECT_EQ(Boxes().back().title, "Uninstallation result");
        EXPECT_EQ(Boxes().back().text, uninstall.text);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(installerWindow.isVisible());
    }
}

TEST_F(UninstallerWindowTest, CancelAsksAndNoKeepsEverythingUsable) {
    InstallerMainWindow installerWindow(platform, QString::fromStdString(Program()));
    UninstallerWindow window(platform, installerWindow);
    window.show();
    auto* cancel = Child<QDialogButtonBox>(window, "buttonBox")->button(QDialogButtonBox::Cancel);
    Answer(QMessageBox::No);
    cancel->click();
    Settle();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].title, "Question");
    EXPECT_EQ(Boxes()[0].text, "Are you sure you want to cancel?");
    EXPECT_EQ(Boxes()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(Child<QRadioButton>(window, "modify")->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>(window, "uninstall")->isEnabled());
    EXPECT_TRUE(Child<QDialogButtonBox>(window, "buttonBox")->isEnabled());
    Answer(QMessageBox::Yes);
    cancel->click();
    Settle();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(UninstallerWindowTest, AfterAcceptanceAnInstalledAgentGetsTheUninstallerElseTheMainWindow) {
    for (const bool installed : {true, false}) {
        if (!installed) std::filesystem::remove_all(InstallFolder());
        PrivacyPolicyWindow privacy;
        InstallerMainWindow installerWindow(platform, QString::fromStdString(Program()));
        UninstallerWindow uninstaller(platform, installerWindow);
        InstallerEntry::ConnectFlow(platform, privacy, installerWindow, uninstaller);
        privacy.show();
        Child<QRadioButton>(privacy, "acceptRadio")->click();
        Child<QPushButton>(privacy, "nextButton")->click();
        Settle();
        EXPECT_EQ(uninstaller.isVisible(), installed);
        EXPECT_EQ(installerWindow.isVisible(), !installed);
        EXPECT_FALSE(privacy.isVisible());
    }
}

// ---- language ----

TEST(InstallerLanguageTest, TheFirstKnownInterfaceLanguageDecides) {
    EXPECT_EQ(InstallerLanguage::Choose({"fr-FR", "es-ES", "pt-BR"}), "es");
    EXPECT_EQ(InstallerLanguage::Choose({"en-US", "pt-PT"}), "");
    EXPECT_EQ(InstallerLanguage::Choose({"de", "pt"}), "pt");
    EXPECT_EQ(InstallerLanguage::Choose({"fr", "de"}), "");
    EXPECT_EQ(InstallerLanguage::Choose({}), "");
}

TEST_F(UninstallerWindowTest, SpanishTextsComeFromTheBundlesTranslations) {
    QTranslator qtTexts;
    QTranslator appTexts;
    const QStringList loaded = InstallerLanguage::Install(*QCoreApplication::instance(), "es",
                                                          KORVEL_INSTALLER_TRANSLATIONS, qtTexts, appTexts);
    EXPECT_EQ(loaded, QStringList({"qtbase_es.qm", "app_es.qm"}));
    {
        InstallerMainWindow installerWindow(platform, QString::fromStdString(Program()));
        UninstallerWindow window(platform, installerWindow);
        ShowAndScreenshot(window, "uninstaller_window_es");
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Korvel Agent 9 \u2013 Desinstalar"));
        Answer(QMessageBox::No);
        Child<QDialogButtonBox>(window, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
        Settle();
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].title, "Pregunta");
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString::fromUtf8("&S\u00ed"));
        window.close();
    }
    QCoreApplication::removeTranslator(&qtTexts);
    QCoreApplication::removeTranslator(&appTexts);
    // Portuguese without translation files: nothing loaded, English texts.
    QTranslator none1;
    QTranslator none2;
    EXPECT_TRUE(
        InstallerLanguage::Install(*QCoreApplication::instance(), "pt", (root.Root() / "none").c_str(), none1, none2)
            .isEmpty());
    EXPECT_EQ(QCoreApplication::translate("UninstallerWindow", "Question"), "Question");
}

}  // namespace
}  // namespace Korvel::Testing
