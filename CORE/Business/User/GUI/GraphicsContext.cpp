#include "CORE/Business/User/GUI/GraphicsContext.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

namespace Korvel::CORE {

std::unique_ptr<wxGraphicsContext> MakeGraphicsContext(wxDC& dc) {
    if (auto* window = dynamic_cast<wxWindowDC*>(&dc))
        return std::unique_ptr<wxGraphicsContext>(wxGraphicsContext::Create(*window));
    if (auto* memory = dynamic_cast<wxMemoryDC*>(&dc))
        return std::unique_ptr<wxGraphicsContext>(wxGraphicsContext::Create(*memory));
    return nullptr;
}

wxFont MakeFontOrDefault(int points, const wxString& face) {
    wxFont font(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, face);
    return font.IsOk() ? font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

}  // namespace Korvel::CORE
