#include "CORE/Business/User/GUI/TitleBarPanel.h"

#include "Base/Common/Util/Paths.h"
#include "CORE/Business/User/GUI/GraphicsContext.h"

#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <filesystem>

namespace Korvel::CORE {

TitleBarPanel::TitleBarPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, static_cast<int>(32 * parent->GetContentScaleFactor())),
              wxTAB_TRAVERSAL | wxBORDER_NONE) {
    SetBackgroundColour(wxColour(226, 226, 226));
    BuildLayout();
}

void TitleBarPanel::BuildLayout() {
    const double scale = GetContentScaleFactor();
    const int iconSize = static_cast<int>(18 * scale);
    const int leftMargin = static_cast<int>(10 * scale);
    const int textMargin = static_cast<int>(6 * scale);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    if (auto* icon = LoadIconBitmap(iconSize)) sizer->Add(icon, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, leftMargin);
    auto* text = new wxStaticText(this, wxID_ANY, "Korvel Dexmon");
    text->SetForegroundColour(wxColour(177, 188, 200));
    text->SetFont(MakeFontOrDefault(9, "Agenda"));
    sizer->Add(text, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, textMargin);
    SetSizer(sizer);
}

wxStaticBitmap* TitleBarPanel::LoadIconBitmap(int size) {
    const auto file = Common::Paths::ExecutablePath() / "resources" / "ic_DEXMON_color.png";
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return nullptr;
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG) || !image.IsOk()) return nullptr;
    image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    return new wxStaticBitmap(this, wxID_ANY, wxBitmap(image));
}

}  // namespace Korvel::CORE
