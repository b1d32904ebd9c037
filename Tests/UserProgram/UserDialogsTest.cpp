// The user process's dialogs as real windows on an Xvfb of the test's own: their widget trees, the
// texts of each language, the owner-drawn buttons and what a click ends the modal loop with. One
// screenshot per dialog kind goes to the artefact folder.
#include "CORE/Business/User/GUI/ButtonPanel.h"
#include "CORE/Business/User/GUI/LocalizedStrings.h"
#include "CORE/Business/User/GUI/MessageDialog.h"
#include "CORE/Business/User/GUI/QuestionDialog.h"
#include "CORE/Business/User/GUI/RemoteControlDialog.h"
#include "CORE/Business/User/GUI/RoundedButton.h"
#include "CORE/Business/User/GUI/SurveyDialog.h"
#include "CORE/Business/User/GUI/TitleBarPanel.h"
#include "Tests/UserProgram/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/intl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace Korvel::CORE;
using namespace Korvel::Testing::Gui;

[[maybe_unused]] const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

LocalizedStrings English() { return GetLocalizedStrings(ENGLISH); }

TEST(LocalizedStringsTest, EachLanguageHasItsTexts) {
    struct Case {
        Lang language;
        const char* cancel;
        const char* accept;
        const char* remoteControlTitle;
        const char* restartQuestion;
    };
    const Case cases[] = {
        {ENGLISH, "Cancel", "Accept", "Remote Control Connection",
         "A new update has been installed that requires restarting the device.\nWould you like to restart now?"},
        {PORTUGUESE, "Cancelar", "Aceitar", "Conexão de Controle Remoto",
         "Uma nova atualização foi instalada e requer a reinicialização do dispositivo.\nDeseja reiniciar agora?"},
        {SPANISH, "CANCELAR", "ACEPTAR", "Conexión de Control Remoto",
         "Se ha instalado una nueva actualización que requiere reiniciar el dispositivo.\n¿Desea reiniciar ahora?"},
        {static_cast<Lang>(7), "CANCELAR", "ACEPTAR", "Conexión de Control Remoto",
         "Se ha instalado una nueva actualización que requiere reiniciar el dispositivo.\n¿Desea reiniciar ahora?"},
    };
    for (const auto& c : cases) {
        const auto strings = GetLocalizedStrings(c.language);
        EXPECT_EQ(strings.cancel.utf8_string(), c.cancel);
        EXPECT_EQ(strings.accept.utf8_string(), c.accept);
        EXPECT_EQ(strings.remoteControlTitle.utf8_string(), c.remoteControlTitle);
        EXPECT_EQ(strings.restartQuestion.utf8_string(), c.restartQuestion);
        EXPECT_TRUE(strings.title.empty());
        EXPECT_TRUE(strings.informationText.empty());
        EXPECT_EQ(strings.ok, "OK");
    }
    const auto english = English();
    EXPECT_EQ(english.surveyQuestion, "A survey is available.\nWould you like to complete it now?");
    EXPECT_EQ(GetLocalizedStrings(PORTUGUESE).informationTitle.utf8_string(), "Informação");
    EXPECT_EQ(GetLocalizedStrings(SPANISH).surveyQuestion.utf8_string(),
              "Hay una encuesta disponible.\n¿Desea completarla ahora?");
}

TEST(LocalizedStringsTest, SystemLanguageMapsToThreeLanguages) {
    const std::pair<int, Lang> cases[] = {
        {wxLANGUAGE_ENGLISH, ENGLISH},
        {wxLANGUAGE_ENGLISH_UK, ENGLISH},
        {wxLANGUAGE_ENGLISH_US, ENGLISH},
        {wxLANGUAGE_ENGLISH_CANADA, ENGLISH},
        {wxLANGUAGE_ENGLISH_AUSTRALIA, SPANISH},
        {wxLANGUAGE_PORTUGUESE, PORTUGUESE},
        {wxLANGUAGE_PORTUGUESE_BRAZILIAN, PORTUGUESE},
        {wxLANGUAGE_SPANISH, SPANISH},
        {wxLANGUAGE_UNKNOWN, SPANISH},
        {wxLANGUAGE_GERMAN, SPANISH},
    };
    for (const auto& [code, language] : cases) EXPECT_EQ(DetectSystemLanguage(code), language) << code;
}

TEST(RoundedButtonTest, BackgroundFollowsHoverAndPress) {
    wxFrame frame(nullptr, wxID_ANY, "buttons");
    struct Case {
        const char* name;
        wxColour background, active;
        bool hover, press;
        wxColour expected;
    };
    const wxColour hoverGrey(247, 249, 251);
    const Case cases[] = {
        {"accept hovered", *wxWHITE, *wxWHITE, true, false, *wxWHITE},
        {"cancel hovered", *wxWHITE, hoverGrey, true, false, hoverGrey},
        {"pressed takes the active colour", *wxWHITE, hoverGrey, true, true, hoverGrey},
        {"pressed without active", wxColour(10, 20, 30), wxColour(), false, true, wxColour(10, 20, 30)},
        {"hovered without active", wxColour(100, 100, 100), wxColour(), true, false,
         wxColour(100, 100, 100).ChangeLightness(95)},
        {"hovered without colours", wxColour(), wxColour(), true, false, *wxLIGHT_GREY},
        {"at rest", wxColour(1, 2, 3), hoverGrey, false, false, wxColour(1, 2, 3)},
    };
    for (const auto& c : cases) {
        auto* button = new RoundedButton(&frame, wxID_OK, "x", wxSize(110, 36));
        button->SetColors(c.background, *wxBLACK, c.active);
        wxMouseEvent event;
        if (c.hover) button->OnMouseEnter(event);
        if (c.press) button->OnMouseDown(event);
        EXPECT_EQ(button->ResolveCurrentBackground(), c.expected) << c.name;
    }
}

TEST(RoundedButtonTest, OnlyAPressAndAReleaseOnTheButtonClick) {
    wxFrame frame(nullptr, wxID_ANY, "buttons");
    auto* button = new RoundedButton(&frame, wxID_OK, "OK", wxSize(110, 36));
    int clicks = 0;
    button->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        EXPECT_EQ(event.GetId(), wxID_OK);
        EXPECT_EQ(event.GetEventObject(), button);
        ++clicks;
    });
    wxMouseEvent event;
    button->OnMouseEnter(event);
    button->OnMouseDown(event);
    button->OnMouseLeave(event);
    button->OnMouseUp(event);
    EXPECT_EQ(clicks, 0) << "released outside";
    button->OnMouseUp(event);
    EXPECT_EQ(clicks, 0) << "a second release";
    button->OnMouseDown(event);
    button->OnMouseUp(event);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->GetVisualConfig().cornerRadius, 4);
}

/// The frame every dialog shares: borderless, on top, the title bar and the product name.
void ExpectFrame(wxDialog& dialog) {
    EXPECT_TRUE(dialog.HasFlag(wxSTAY_ON_TOP));
    EXPECT_TRUE(dialog.HasFlag(wxBORDER_NONE));
    const auto bars = Find<TitleBarPanel>(&dialog);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars.front()->GetSize().y, 32);
    EXPECT_EQ(bars.front()->GetBackgroundColour(), wxColour(226, 226, 226));
    bool name = false;
    for (auto* text : Find<wxStaticText>(bars.front()))
        if (text->GetLabel() == "Korvel Dexmon") name = text->GetForegroundColour() == wxColour(177, 188, 200);
    EXPECT_TRUE(name);
}

bool HasText(wxWindow& root, const wxString& label) {
    for (auto* text : Find<wxStaticText>(&root))
        if (text->GetLabelText() == label || text->GetLabel() == label) return true;
    return false;
}

struct TwoButtonCase {
    std::string name;
    std::function<std::unique_ptr<wxDialog>(const LocalizedStrings&)> make;
    std::function<wxString(const LocalizedStrings&)> question;
};

class TwoButtonDialogTest : public ::testing::TestWithParam<TwoButtonCase> {};

TEST_P(TwoButtonDialogTest, ShowsItsTextsAndEndsWithTheClickedButton) {
    const auto strings = English();
    for (const int id : {wxID_OK, wxID_CANCEL}) {
        auto dialog = GetParam().make(strings);
        const int result = RunModal(
            *dialog,
            [&](wxDialog& shown) {
                ExpectFrame(shown);
                EXPECT_TRUE(HasText(shown, GetParam().question(strings)));
                auto* cancel = ButtonOf(&shown, wxID_CANCEL);
                auto* accept = ButtonOf(&shown, wxID_OK);
                ASSERT_NE(cancel, nullptr);
                ASSERT_NE(accept, nullptr);
                EXPECT_EQ(cancel->GetLabel(), "Cancel");
                EXPECT_EQ(accept->GetLabel(), "Accept");
                EXPECT_EQ(cancel->GetSize(), wxSize(110, 36));
                EXPECT_EQ(accept->GetSize(), wxSize(110, 36));
                EXPECT_LT(cancel->GetScreenPosition().x, accept->GetScreenPosition().x);
                EXPECT_EQ(accept->GetVisualConfig().text, wxColour(135, 214, 230));
                EXPECT_EQ(cancel->GetVisualConfig().border, wxColour(177, 188, 200));
                Click(ButtonOf(&shown, id));
            },
            id == wxID_OK ? GetParam().name : std::string());
        EXPECT_EQ(result, id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, TwoButtonDialogTest,
    ::testing::Values(
        TwoButtonCase{"RemoteControlDialog",
                      [](const LocalizedStrings& s) { return std::make_unique<RemoteControlDialog>(nullptr, s); },
                      [](const LocalizedStrings& s) { return s.remoteControlRequest; }},
        TwoButtonCase{"QuestionDialog",
                      [](const LocalizedStrings& s) { return std::make_unique<QuestionDialog>(nullptr, s); },
                      [](const LocalizedStrings& s) { return s.confirmationTitle; }},
        TwoButtonCase{"SurveyDialog",
                      [](const LocalizedStrings& s) { return std::make_unique<SurveyDialog>(nullptr, s); },
                      [](const LocalizedStrings& s) { return s.surveyQuestion; }}),
    [](const ::testing::TestParamInfo<TwoButtonCase>& info) { return info.param.name; });

// Every text of the two-button dialogs shows whole: as large as it needs, inside its panel and above
// the button row, in each language.
TEST(TwoButtonDialogLayoutTest, EveryTextShowsWholeAboveTheButtons) {
    for (const Lang language : {ENGLISH, PORTUGUESE, SPANISH}) {
        const auto strings = GetLocalizedStrings(language);
        std::vector<std::unique_ptr<wxDialog>> dialogs;
        dialogs.push_back(std::make_unique<RemoteControlDialog>(nullptr, strings));
        dialogs.push_back(std::make_unique<QuestionDialog>(nullptr, strings));
        dialogs.push_back(std::make_unique<SurveyDialog>(nullptr, strings));
        for (auto& dialog : dialogs) {
            RunModal(*dialog, [&](wxDialog& shown) {
                const auto rows = Find<ButtonPanel>(&shown);
                ASSERT_EQ(rows.size(), 1u);
                const int buttonsTop = rows.front()->GetScreenRect().GetTop();
                for (auto* text : Find<wxStaticText>(&shown)) {
                    if (!text->GetParent() || Find<TitleBarPanel>(&shown).front()->IsDescendant(text)) continue;
                    const wxRect rect = text->GetScreenRect();
                    const std::string name = text->GetLabelText().utf8_string() + " in " + typeid(shown).name();
                    EXPECT_GE(rect.width, text->GetBestSize().x) << name;
                    EXPECT_GE(rect.height, text->GetBestSize().y) << name;
                    EXPECT_TRUE(text->GetParent()->GetScreenRect().Contains(rect)) << name;
                    EXPECT_LE(rect.GetBottom(), buttonsTop) << name;
                }
            });
        }
    }
}

TEST(MessageDialogTest, ShowsTheTextAsItIsAndOneOkButton) {
    MessageDialog dialog(nullptr, English(), "a & b <b>x</b>");
    const int result = RunModal(
        dialog,
        [](wxDialog& shown) {
            ExpectFrame(shown);
            EXPECT_TRUE(HasText(shown, "Information"));
            bool exact = false;
            for (auto* text : Find<wxStaticText>(&shown)) exact = exact || text->GetLabelText() == "a & b <b>x</b>";
            EXPECT_TRUE(exact);
            const auto buttons = Find<RoundedButton>(&shown);
            ASSERT_EQ(buttons.size(), 1u);
            EXPECT_EQ(buttons.front()->GetId(), wxID_OK);
            EXPECT_EQ(buttons.front()->GetLabel(), "OK");
            EXPECT_GE(shown.GetSize().x, 440);
            EXPECT_GE(shown.GetSize().y, 240);
            Click(buttons.front());
        },
        "MessageDialog");
    EXPECT_EQ(result, wxID_OK);
}

TEST(MessageDialogTest, ALongTextIsWrappedAndTheDialogGrows) {
    wxString words;
    for (int i = 0; i < 200; ++i) words += "word ";
    MessageDialog shortOne(nullptr, English(), "short");
    MessageDialog longOne(nullptr, English(), words);
    EXPECT_GE(shortOne.GetSize().x, 440);
    EXPECT_GE(shortOne.GetSize().y, 240);
    EXPECT_GT(longOne.GetSize().y, shortOne.GetSize().y);
    for (auto* label : Find<wxStaticText>(&longOne))
        if (label->GetLabelText().StartsWith("word")) {
            EXPECT_LE(label->GetSize().x, 330);
        }
    // A text of the largest IPC value and invalid UTF-8 still make a dialog.
    MessageDialog huge(nullptr, English(), wxString::FromUTF8(std::string(65279, 'x')));
    MessageDialog invalid(nullptr, English(), wxString::FromUTF8("\xff\xfe bad"));
    EXPECT_TRUE(huge.GetContainerPanel() != nullptr);
    EXPECT_TRUE(invalid.GetContainerPanel() != nullptr);
}

}  // namespace
