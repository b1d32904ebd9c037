#include "CORE/Business/User/GUI/KorvelDialogBase.h"

#include "CORE/Business/User/GUI/CustomFonts.h"
#include "CORE/Business/User/GUI/DialogDump.h"
#include "CORE/Business/User/GUI/GraphicsContext.h"
#include "CORE/Business/User/GUI/TitleBarPanel.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace Korvel::CORE {

namespace {
const wxColour FRAME_GREY(241, 241, 241);
const wxColour TITLE_COLOUR(6, 161, 198);
}  // namespace

KorvelDialogBase::KorvelDialogBase(wxWindow* parent, const wxSize& baseSize)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxSTAY_ON_TOP) {
    _scale = GetContentScaleFactor();
    SetSize(static_cast<int>(baseSize.x * _scale), static_cast<int>(baseSize.y * _scale));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    LoadCustomFonts();
    CreateContainer(baseSize);
    Bind(wxEVT_PAINT, &KorvelDialogBase::OnPaint, this);
    Centre(wxBOTH);
    WatchDialogForDump(this);
}

void KorvelDialogBase::CreateContainer(const wxSize&) {
    _containerPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    _containerPanel->SetBackgroundColour(*wxWHITE);
    auto* titleBar = new TitleBarPanel(_containerPanel);
    auto* separator = new wxPanel(_containerPanel, wxID_ANY, wxDefaultPosition, wxSize(-1, 1));
    separator->SetBackgroundColour(FRAME_GREY);
    _containerSizer = new wxBoxSizer(wxVERTICAL);
    _containerSizer->Add(titleBar, 0, wxEXPAND);
    _containerSizer->Add(separator, 0, wxEXPAND);
    _containerPanel->SetSizer(_containerSizer);
    auto* own = new wxBoxSizer(wxVERTICAL);
    own->Add(_containerPanel, 1, wxEXPAND | wxALL, 1);
    SetSizer(own);
}

namespace {
// Forgets the best sizes cached below `window`: those the frame's panels cached before the
// content was added know nothing of it, and a fit to them would squeeze the texts.
void ForgetBestSizes(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) ForgetBestSizes(child);
    window->InvalidateBestSize();
}
}  // namespace

void KorvelDialogBase::FitToContents() {
    ForgetBestSizes(this);
    Layout();
    Fit();
    if (_fitOnShow) return;
    // The toolkit measures texts anew once the windows exist on the screen (with the fonts it
    // really uses there): fit again then, or the texts are squeezed.
    _fitOnShow = true;
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown()) return;
        ForgetBestSizes(this);
        Layout();
        Fit();
        Centre(wxBOTH);
    });
}

void KorvelDialogBase::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const auto context = MakeGraphicsContext(dc);
    if (!context) return;
    const wxSize size = GetClientSize();
    context->SetPen(*wxTRANSPARENT_PEN);
    context->SetBrush(wxBrush(FRAME_GREY));
    context->DrawRoundedRectangle(0, 0, size.x, size.y, 3 * _scale);
    context->SetBrush(wxBrush(*wxWHITE));
    context->DrawRoundedRectangle(1, 1, size.x - 2, size.y - 2, 2 * _scale);
}

wxBoxSizer* KorvelDialogBase::AddContent(wxPanel* container, wxPanel*& content, const wxString& title) {
    content = new wxPanel(container, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    content->SetBackgroundColour(*wxWHITE);
    const double scale = content->GetContentScaleFactor();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(static_cast<int>(20 * scale));
    auto* titleText = new wxStaticText(content, wxID_ANY, wxEmptyString);
    titleText->SetLabelText(title);
    titleText->SetFont(MakeFontOrDefault(15, "Lederman"));
    titleText->SetForegroundColour(TITLE_COLOUR);
    sizer->Add(titleText, 0, wxALIGN_CENTER_HORIZONTAL);
    sizer->AddSpacer(static_cast<int>(12 * scale));
    content->SetSizer(sizer);
    return sizer;
}

void KorvelDialogBase::AddBodyText(wxPanel* content, wxBoxSizer* sizer, const wxString& text, const wxColour& colour,
                                   int border, int wrap) {
    auto* body =
        new wxStaticText(content, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    body->SetFont(MakeFontOrDefault(11, "Lederman"));
    body->SetForegroundColour(colour);
    body->SetLabelText(text);
    if (wrap > 0) body->Wrap(wrap);
    sizer->Add(body, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, border);
}

}  // namespace Korvel::CORE
