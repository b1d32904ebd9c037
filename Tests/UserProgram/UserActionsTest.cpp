// The user actions in the process, on an Xvfb of the test's own: each request's handler posts its
// dialog to the toolkit's loop, a click answers it, and the answer goes out over the (fake) IPC.
#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Base/Common/Security/Base64.h"
#include "CORE/Actions/User/UserActions.h"
#include "CORE/Business/ConfigurationManagerUser.h"
#include "CORE/Business/User/GUI/LocalizedStrings.h"
#include "CORE/CommunicationSystem/IPC/IPCSettings.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/FakeCommunicationSystem.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/ScopedEnvironment.h"
#include "Tests/Support/TestRoot.h"
#include "Tests/UserProgram/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/stattext.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace Korvel;
using namespace Korvel::CORE;
using namespace Korvel::Testing::Gui;

const char* const PROFILE = R"({"profile":"42","communication":{"port":"9025"}})";

class UserActionsTest : public ::testing::Test {
protected:
    UserActionsTest()
        : manager(std::make_shared<ConfigurationManagerUser>(PROFILE)),
          communication(std::make_shared<Testing::FakeCommunicationSystem>()),
          dependencies(std::make_shared<Common::ModuleDependencies>(
              std::weak_ptr<Common::IActionSystem>(), manager->GetCopy(), std::weak_ptr<Common::IDataBase>(),
              std::weak_ptr<Common::ICommunicationSystem>(), std::weak_ptr<Common::IModule>(),
              std::weak_ptr<Common::IIdentificationSystem>(), Common::USER_MODE)),
          actions(dependencies, communication, map, {}, manager) {
        std::filesystem::create_directories(root.ServiceDir("logs"));
        Testing::LogAtLevel(6);
    }

    Common::ActionResponse Run(unsigned int code, const std::string& name, const std::string& value) {
        Common::ActionParameters parameters;
        if (!name.empty()) parameters.Set(name, wxString::FromUTF8(value));
        return map.at(code)(parameters);
    }

    Testing::TestRoot root;
    std::shared_ptr<ConfigurationManagerUser> manager;
    std::shared_ptr<Testing::FakeCommunicationSystem> communication;
    std::shared_ptr<Common::ModuleDependencies> dependencies;
    Common::ActionPerformerBase::ActionMap map;
    UserActions actions;
};

wxString WithoutBlanks(wxString text) {
    text.Replace(" ", "");
    text.Replace("\n", "");
    return text;
}

/// Answers the dialog as a user would: a click on `id`, or (another value) EndModal with it.
std::function<void(wxDialog&)> Answer(int id) {
    return [id](wxDialog& dialog) {
        if (auto* button = ButtonOf(&dialog, id))
            Click(button);
        else
            dialog.EndModal(id);
    };
}

TEST_F(UserActionsTest, TheConsentAnswerGoesToTheRemoteSupportModule) {
    const std::pair<int, const char*> cases[] = {{wxID_OK, "1"}, {wxID_CANCEL, "0"}, {42, "0"}};
    for (const auto& [id, value] : cases) {
        const auto before = communication->IpcSent().size();
        EXPECT_FALSE(Run(32017, "UserName", "anyone").GetMessage());
        ASSERT_TRUE(RunLoopUntil([&] { return communication->IpcSent().size() > before; }, Answer(id))) << id;
        const auto [message, session] = communication->IpcSent().back();
        EXPECT_EQ(message, (Common::IPCMessage{30, 32018, "authorizationResponse", value})) << id;
        EXPECT_EQ(session, IPC_SERVICE_SESSION_ID);
    }
}

using Korvel::Testing::ScopedVariable;

// The session's locale picks the texts of the dialogs. The toolkit knows the language of a locale
// only when the system has it, so the two the test needs are compiled into its own root.
TEST_F(UserActionsTest, TheDialogsSpeakTheLanguageOfTheSessionsLocale) {
    const auto locales = root.Root() / "locale";
    std::filesystem::create_directories(locales);
    Common::Platform::Host::HostCommandRunner runner;
    for (const std::string name : {"pt_BR", "en_AU"}) {
        const auto made = runner.Run({"localedef",
                                      {"-i", name, "-f", "UTF-8", (locales / (name + ".UTF-8")).string()},
                                      std::nullopt,
                                      std::nullopt},
                                     std::chrono::seconds(120));
        ASSERT_EQ(made.status, 0) << name << ": " << made.output;
    }
    const ScopedVariable path("LOCPATH", locales.string());
    struct Case {
        const char* locale;
        const char* cancel;
        const char* accept;
    };
    const Case cases[] = {
        {"pt_BR.UTF-8", "Cancelar", "Aceitar"},
        {"en_AU.UTF-8", "CANCELAR", "ACEPTAR"},
        {"C.UTF-8", "Cancel", "Accept"},
    };
    for (const auto& c : cases) {
        const ScopedVariable locale("LC_ALL", c.locale);
        const auto before = communication->IpcSent().size();
        std::string cancel, accept;
        EXPECT_FALSE(Run(32017, "", "").GetMessage());
        ASSERT_TRUE(RunLoopUntil([&] { return communication->IpcSent().size() > before; },
                                 [&](wxDialog& dialog) {
                                     cancel = ButtonOf(&dialog, wxID_CANCEL)->GetLabel().utf8_string();
                                     accept = ButtonOf(&dialog, wxID_OK)->GetLabel().utf8_string();
                                     Click(ButtonOf(&dialog, wxID_CANCEL));
                                 }))
            << c.locale;
        EXPECT_EQ(cancel, c.cancel) << c.locale;
        EXPECT_EQ(accept, c.accept) << c.locale;
    }
}

TEST_F(UserActionsTest, TheQuestionShowsTheRestartTextAndAnswersTheAskingModule) {
    const std::string question =
        R"({"label":"x","productCode":"8","actionCode":"8511","paramName":"a","paramValue":"b"})";
    EXPECT_FALSE(Run(32026, "QuestionMessage", Base64Encode(question)).GetMessage());
    bool restartText = false, label = false;
    ASSERT_TRUE(RunLoopUntil([&] { return !communication->IpcSent().empty(); },
                             [&](wxDialog& dialog) {
                                 const auto strings = GetLocalizedStrings(DetectSystemLanguage());
                                 for (auto* text : Find<wxStaticText>(&dialog)) {
                                     // The wrapped label breaks lines where the text had blanks.
                                     restartText = restartText || WithoutBlanks(text->GetLabelText()) ==
                                                                      WithoutBlanks(strings.restartQuestion);
                                     label = label || text->GetLabelText() == "x";
                                 }
                                 Click(ButtonOf(&dialog, wxID_OK));
                             }));
    EXPECT_TRUE(restartText);
    EXPECT_FALSE(label);
    EXPECT_EQ(communication->IpcSent().front().first, (Common::IPCMessage{8, 8511, "QuestionResponse", "1"}));
}

TEST_F(UserActionsTest, AQuestionThatIsNotJsonFailsWithoutADialog) {
    EXPECT_ANY_THROW(Run(32026, "QuestionMessage", "not base64 at all!"));
    EXPECT_ANY_THROW(Run(32026, "QuestionMessage", Base64Encode("{not json")));
    EXPECT_FALSE(Run(32026, "", "").GetMessage()) << "a missing parameter is only logged";
    EXPECT_FALSE(
        RunLoopUntil([] { return ShownDialog() != nullptr; }, [](wxDialog&) {}, std::chrono::milliseconds(500)));
}

TEST_F(UserActionsTest, TheInformationTextNeedsItsParameterAndSendsNothing) {
    EXPECT_ANY_THROW(Run(32016, "", ""));
    EXPECT_FALSE(Run(32016, "message", "a & b <b>x</b>").GetMessage());
    bool shown = false;
    RunLoopUntil([&] { return shown && ShownDialog() == nullptr; },
                 [&](wxDialog& dialog) {
                     for (auto* text : Find<wxStaticText>(&dialog))
                         shown = shown || text->GetLabelText() == "a & b <b>x</b>";
                     Click(ButtonOf(&dialog, wxID_OK));
                 });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(communication->IpcSent().empty());
}

/// The innermost modal dialog on the screen (the one shown last), null when none is.
wxDialog* InnermostDialog() {
    wxDialog* innermost = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) innermost = dialog;
    return innermost;
}

TEST_F(UserActionsTest, ASecondInformationTextOpensOverTheFirstAndClosesFirst) {
    EXPECT_FALSE(Run(32016, "message", "first").GetMessage());
    EXPECT_FALSE(Run(32016, "message", "second").GetMessage());
    std::vector<std::string> closed;
    std::size_t mostAtOnce = 0;
    ASSERT_TRUE(RunLoopUntil([&] { return closed.size() == 2; },
                             [&](wxDialog&) {
                                 std::size_t open = 0;
                                 for (wxWindow* window : wxTopLevelWindows)
                                     if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
                                         ++open;
                                 mostAtOnce = std::max(mostAtOnce, open);
                                 if (open < 2 && closed.empty()) return;  // wait for the second one
                                 wxDialog* dialog = InnermostDialog();
                                 for (auto* text : Find<wxStaticText>(dialog))
                                     if (text->GetLabelText() == "first" || text->GetLabelText() == "second")
                                         closed.push_back(text->GetLabelText().utf8_string());
                                 Click(ButtonOf(dialog, wxID_OK));
                             }));
    EXPECT_EQ(mostAtOnce, 2u);
    EXPECT_EQ(closed, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(ShownDialog(), nullptr);
}

TEST_F(UserActionsTest, TheSurveyOpensOnlyAWebAddressAndOnlyWhenAccepted) {
    root.commandRunner->Answer("open https://s.example/p", "");
    const auto answerSurvey = [&](const std::string& url, int id) {
        EXPECT_FALSE(Run(32025, "Url", url).GetMessage()) << url;
        bool answered = false;
        EXPECT_TRUE(RunLoopUntil([&] { return answered && ShownDialog() == nullptr; },
                                 [&](wxDialog& dialog) {
                                     answered = true;
                                     Click(ButtonOf(&dialog, id));
                                 }))
            << url;
    };
    answerSurvey("https://s.example/p", wxID_CANCEL);
    EXPECT_TRUE(root.commandRunner->CommandLines().empty());
    answerSurvey("https://s.example/p", wxID_OK);
    const auto opened = root.commandRunner->CommandLines();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].program, "open");
    EXPECT_EQ(opened[0].arguments, std::vector<std::string>{"https://s.example/p"});
    for (const char* refused : {"file:///etc/passwd", "javascript:x", "-a Terminal"}) answerSurvey(refused, wxID_OK);
    EXPECT_EQ(root.commandRunner->CommandLines().size(), 1u);
    EXPECT_EQ(Testing::FindLogLines(root.LogFile(), "The survey address is not a web address").size(), 3u);
    EXPECT_FALSE(Run(32025, "", "").GetMessage()) << "a missing address is only logged";
}

TEST_F(UserActionsTest, ANewProfileReachesTheManagerAndTheDependencies) {
    EXPECT_FALSE(Run(32024, "", "").GetMessage());
    EXPECT_FALSE(Run(32024, "Configuration", R"({"profile":"77","communication":{"port":"9100"}})").GetMessage());
    EXPECT_EQ(manager->GetCopy().profile, 77u);
    EXPECT_EQ(dependencies->configuration.profile, 77u);
    EXPECT_EQ(manager->GetRaw(), PROFILE);
    EXPECT_FALSE(manager->UpdateProfileIdForInventory(1));
    EXPECT_FALSE(manager->GetLastModificationDate());
    EXPECT_FALSE(manager->GetProfileIdBeforeUpdateByConsole());
}

}  // namespace
