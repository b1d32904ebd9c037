#include "CORE/Business/User/GUI/ButtonPanel.h"

#include "CORE/Business/User/GUI/GraphicsContext.h"
#include "CORE/Business/User/GUI/RoundedButton.h"

#include <wx/dialog.h>
#include <wx/sizer.h>

namespace Korvel::CORE {

namespace {
const wxColour MUTED_TEXT(177, 188, 200);
const wxColour ACCENT(135, 214, 230);
const wxColour HOVER_GREY(247, 249, 251);
}  // namespace

void EndParentDialog(wxCommandEvent& event, int code) {
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!window) return;
    if (auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(window))) dialog->EndModal(code);
}

ButtonPanel::ButtonPanel(wxWindow* parent, const LocalizedStrings& strings)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE) {
    SetBackgroundColour(*wxWHITE);
    BuildLayout(strings);
}

void ButtonPanel::BuildLayout(const LocalizedStrings& strings) {
    const double scale = GetContentScaleFactor();
    const wxSize size(static_cast<int>(110 * scale), static_cast<int>(36 * scale));
    const int gap = static_cast<int>(22 * scale);
    const int top = static_cast<int>(16 * scale);
    const wxFont font = MakeFontOrDefault(9, "Barlow");

    auto* cancel = new RoundedButton(this, wxID_CANCEL, strings.cancel, size);
    cancel->SetColors(*wxWHITE, MUTED_TEXT, HOVER_GREY);
    cancel->SetBorderColor(MUTED_TEXT);
    cancel->SetCornerRadius(4);
    cancel->SetFont(font);
    auto* accept = new RoundedButton(this, wxID_OK, strings.accept, size);
    accept->SetColors(*wxWHITE, ACCENT, *wxWHITE);
    accept->SetBorderColor(ACCENT);
    accept->SetCornerRadius(4);
    accept->SetFont(font);
    cancel->Bind(wxEVT_BUTTON, [](wxCommandEvent& event) { EndParentDialog(event, wxID_CANCEL); });
    accept->Bind(wxEVT_BUTTON, [](wxCommandEvent& event) { EndParentDialog(event, wxID_OK); });

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer(1);
    row->Add(cancel, 0, wxRIGHT, gap);
    row->Add(accept, 0);
    row->AddStretchSpacer(1);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(top);
    column->Add(row, 0, wxEXPAND);
    SetSizer(column);
}

}  // namespace Korvel::CORE
