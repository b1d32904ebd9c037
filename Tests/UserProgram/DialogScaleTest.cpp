// The dialogs on a display whose content scale factor is 2: every size the frame and its controls
// are made with is doubled.
#include "CORE/Business/User/GUI/ButtonPanel.h"
#include "CORE/Business/User/GUI/KorvelDialogBase.h"
#include "CORE/Business/User/GUI/LocalizedStrings.h"
#include "CORE/Business/User/GUI/QuestionDialog.h"
#include "CORE/Business/User/GUI/TitleBarPanel.h"
#include "Tests/UserProgram/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/panel.h>

namespace {

using namespace Korvel::CORE;
using namespace Korvel::Testing::Gui;

[[maybe_unused]] const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment("2"));

/// A dialog of the frame alone, made for 440 x 300; its layout is never fitted.
class FrameOnly : public KorvelDialogBase {
public:
    FrameOnly() : KorvelDialogBase(nullptr, wxSize(440, 300)) {}

protected:
    void BuildLayout(wxPanel*, const LocalizedStrings&) override {}
};

TEST(DialogScaleTest, TheFrameIsMadeAtTwiceItsSizeAndTheTitleBarTwiceAsHigh) {
    FrameOnly dialog;
    EXPECT_EQ(dialog.GetContentScaleFactor(), 2.0);
    EXPECT_EQ(dialog.GetScale(), 2.0);
    EXPECT_EQ(dialog.GetSize(), wxSize(880, 600));
    const auto bars = Find<TitleBarPanel>(&dialog);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars.front()->GetSize().y, 64);
    dialog.Layout();
    EXPECT_EQ(bars.front()->GetSize().y, 64) << "after the layout too";
}

TEST(DialogScaleTest, TheButtonsAndTheirSpacingAreScaled) {
    QuestionDialog dialog(nullptr, GetLocalizedStrings(ENGLISH));
    auto* cancel = ButtonOf(&dialog, wxID_CANCEL);
    auto* accept = ButtonOf(&dialog, wxID_OK);
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(accept, nullptr);
    // Every panel laid out as the dialog's first showing would.
    for (auto* panel : Find<wxPanel>(&dialog)) panel->Layout();
    EXPECT_EQ(cancel->GetSize(), wxSize(220, 72));
    EXPECT_EQ(accept->GetSize(), wxSize(220, 72));
    EXPECT_EQ(accept->GetPosition().x - cancel->GetRect().GetRight() - 1, 44) << "the gap between them";
    EXPECT_EQ(cancel->GetVisualConfig().cornerRadius, 4) << "the radius is not scaled";
    const auto rows = Find<ButtonPanel>(&dialog);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(cancel->GetPosition().y, 32) << "the space above the buttons";
}

}  // namespace
