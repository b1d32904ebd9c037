#include "Tests/UnixInstaller/LinkCatcher.h"
#include "Tests/UnixInstaller/WindowTestBase.h"
#include "UnixInstaller/AgentUnixInstaller/GUI/PrivacyPolicyWindow.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QUrl>
#include <QVBoxLayout>

namespace Korvel::Testing {
namespace {

using Korvel::UnixInstaller::PrivacyPolicyWindow;

class PrivacyPolicyWindowTest : public WindowTestBase {};

TEST_F(PrivacyPolicyWindowTest, TheFormHoldsThePolicyAndNextWaitsForAChoice) {
    PrivacyPolicyWindow window;
    ShowAndScreenshot(window, "privacy_policy_window");
    EXPECT_EQ(window.windowTitle(), "Korvel Agent 9 - Privacy Policy");
    EXPECT_EQ(window.size(), QSize(565, 277));
    auto* layout = Child<QVBoxLayout>(window, "verticalLayout");
    ASSERT_NE(layout, nullptr);
    const char* order[] = {"titleLabel", "policyText", "privacyLink", "acceptRadio", "rejectRadio", "nextButton"};
    ASSERT_EQ(layout->count(), 6);
    for (int index = 0; index < 6; ++index) EXPECT_EQ(layout->itemAt(index)->widget()->objectName(), order[index]);
    EXPECT_EQ(Child<QLabel>(window, "titleLabel")->text(), "<b>Privacy Policy</b>");
    auto* policy = Child<QPlainTextEdit>(window, "policyText");
    EXPECT_TRUE(policy->isEnabled());
    EXPECT_TRUE(policy->isReadOnly());
    const QString tabs8(8, '\t');
    const QString expected = "\n" + tabs8 + "Our Privacy Policy covers:\n" + tabs8 +
                             "- How we collect your personal data\n" + tabs8 +
                             "- How we use and protect your information\n" + tabs8 +
                             "- Your rights as a data subject\n" + tabs8 + "- How to contact us regarding your data\n" +
                             tabs8 + "By accepting, you authorize the processing of your data\n" + tabs8 +
                             "in accordance with Law 1581 of 2012 and related regulations.\n" + QString(7, '\t');
    EXPECT_EQ(policy->toPlainText(), expected);
    auto* link = Child<QLabel>(window, "privacyLink");
    EXPECT_FALSE(link->openExternalLinks());
    EXPECT_TRUE(link->text().contains(">Visit our full policy</a>"));
    EXPECT_EQ(Child<QRadioButton>(window, "acceptRadio")->text(), "I accept the terms of the privacy policy");
    EXPECT_EQ(Child<QRadioButton>(window, "rejectRadio")->text(), "I do not accept the terms of the privacy policy");
    EXPECT_FALSE(Child<QRadioButton>(window, "acceptRadio")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(window, "rejectRadio")->isChecked());
    auto* next = Child<QPushButton>(window, "nextButton");
    EXPECT_EQ(next->text(), "Next");
    EXPECT_FALSE(next->isEnabled());
    Child<QRadioButton>(window, "rejectRadio")->click();
    EXPECT_TRUE(next->isEnabled());
}

TEST_F(PrivacyPolicyWindowTest, AcceptAfterRejectAnnouncesOnceWithoutABox) {
    PrivacyPolicyWindow window;
    window.show();
    QSignalSpy accepted(&window, &PrivacyPolicyWindow::accepted);
    Child<QRadioButton>(window, "rejectRadio")->click();
    Child<QRadioButton>(window, "acceptRadio")->click();
    Child<QPushButton>(window, "nextButton")->click();
    Settle();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(PrivacyPolicyWindowTest, RejectThenNextSaysWhyAndCloses) {
    PrivacyPolicyWindow window;
    window.show();
    QSignalSpy accepted(&window, &PrivacyPolicyWindow::accepted);
    Child<QRadioButton>(window, "rejectRadio")->click();
    Child<QPushButton>(window, "nextButton")->click();
    Settle();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].icon, QMessageBox::Information);
    EXPECT_EQ(Boxes()[0].title, "Privacy Policy");
    EXPECT_EQ(Boxes()[0].text, "You must accept the privacy policy to continue with the installation.");
    EXPECT_EQ(Boxes()[0].buttons, QMessageBox::Ok);
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_FALSE(window.isVisible());
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible()) << top->objectName().toStdString();
}

TEST_F(PrivacyPolicyWindowTest, TheLinkGoesToTheDesktopsHandler) {
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    PrivacyPolicyWindow window;
    window.show();
    auto* link = Child<QLabel>(window, "privacyLink");
    emit link->linkActivated(QString::fromLatin1(PrivacyPolicyWindow::POLICY_URL));
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(PrivacyPolicyWindow::POLICY_URL));
}

}  // namespace
}  // namespace Korvel::Testing
