#include "CORE/Business/User/GUI/RemoteControlDialog.h"

#include "CORE/Business/User/GUI/ButtonPanel.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace Korvel::CORE {

RemoteControlDialog::RemoteControlDialog(wxWindow* parent, const LocalizedStrings& strings)
    : KorvelDialogBase(parent, wxSize(440, 300)) {
    BuildLayout(GetContainerPanel(), strings);
    FitToContents();
}

void RemoteControlDialog::BuildLayout(wxPanel* container, const LocalizedStrings& strings) {
    wxPanel* content = nullptr;
    auto* sizer = AddContent(container, content, strings.remoteControlTitle);
    const double scale = content->GetContentScaleFactor();
    AddBodyText(content, sizer, strings.remoteControlRequest, BODY_COLOUR, static_cast<int>(40 * scale), 0);
    sizer->AddSpacer(static_cast<int>(10 * scale));
    AddBodyText(content, sizer, strings.remoteControlConfirm, BODY_COLOUR, static_cast<int>(30 * scale), 0);
    sizer->AddStretchSpacer();
    GetContainerSizer()->Add(content, 1, wxEXPAND);
    GetContainerSizer()->Add(new ButtonPanel(container, strings), 0, wxEXPAND | wxBOTTOM, static_cast<int>(40 * scale));
    container->Layout();
}

}  // namespace Korvel::CORE
