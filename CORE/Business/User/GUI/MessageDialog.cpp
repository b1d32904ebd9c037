#include "CORE/Business/User/GUI/MessageDialog.h"

#include "CORE/Business/User/GUI/ButtonPanel.h"
#include "CORE/Business/User/GUI/GraphicsContext.h"
#include "CORE/Business/User/GUI/RoundedButton.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace Korvel::CORE {

MessageDialog::MessageDialog(wxWindow* parent, const LocalizedStrings& strings, const wxString& message)
    : KorvelDialogBase(parent, wxSize(440, 240)), _message(message) {
    BuildLayout(GetContainerPanel(), strings);
    SetMinSize(wxSize(440, 240));
    Fit();
    Centre(wxBOTH);
}

void MessageDialog::BuildLayout(wxPanel* container, const LocalizedStrings& strings) {
    wxPanel* content = nullptr;
    auto* sizer = AddContent(container, content, strings.informationTitle);
    const double scale = content->GetContentScaleFactor();
    AddBodyText(content, sizer, _message, wxColour(177, 188, 184), static_cast<int>(40 * scale),
                static_cast<int>(320 * scale));
    sizer->AddSpacer(static_cast<int>(20 * scale));

    auto* row = new wxPanel(container, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    row->SetBackgroundColour(*wxWHITE);
    const wxColour accent(135, 214, 230);
    auto* ok = new RoundedButton(row, wxID_OK, strings.ok,
                                 wxSize(static_cast<int>(110 * scale), static_cast<int>(40 * scale)));
    ok->SetColors(*wxWHITE, accent, *wxWHITE);
    ok->SetBorderColor(accent);
    ok->SetCornerRadius(3);
    ok->SetFont(MakeFontOrDefault(9, "Barlow"));
    ok->Bind(wxEVT_BUTTON, [](wxCommandEvent& event) { EndParentDialog(event, wxID_OK); });
    auto* rowSizer = new wxBoxSizer(wxHORIZONTAL);
    rowSizer->AddStretchSpacer(1);
    rowSizer->Add(ok, 0);
    rowSizer->AddStretchSpacer(1);
    row->SetSizer(rowSizer);

    GetContainerSizer()->Add(content, 0, wxEXPAND);
    GetContainerSizer()->Add(row, 0, wxEXPAND | wxBOTTOM, static_cast<int>(30 * scale));
    container->Layout();
}

}  // namespace Korvel::CORE
