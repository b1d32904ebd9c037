#include "CORE/Business/User/GUI/SurveyDialog.h"

#include "CORE/Business/User/GUI/ButtonPanel.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace Korvel::CORE {

SurveyDialog::SurveyDialog(wxWindow* parent, const LocalizedStrings& strings)
    : KorvelDialogBase(parent, wxSize(440, 270)) {
    BuildLayout(GetContainerPanel(), strings);
    FitToContents();
}

void SurveyDialog::BuildLayout(wxPanel* container, const LocalizedStrings& strings) {
    wxPanel* content = nullptr;
    auto* sizer = AddContent(container, content, strings.surveyTitle);
    const double scale = content->GetContentScaleFactor();
    AddBodyText(content, sizer, strings.surveyQuestion, BODY_COLOUR, static_cast<int>(40 * scale), 0);
    sizer->AddStretchSpacer();
    GetContainerSizer()->Add(content, 1, wxEXPAND);
    GetContainerSizer()->Add(new ButtonPanel(container, strings), 0, wxEXPAND | wxBOTTOM, static_cast<int>(30 * scale));
}

}  // namespace Korvel::CORE
