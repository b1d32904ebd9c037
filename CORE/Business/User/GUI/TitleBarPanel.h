#pragma once

#include <wx/panel.h>

class wxStaticBitmap;

namespace Korvel::CORE {

/// The dialogs' title bar: the product icon and the product name on grey.
class TitleBarPanel : public wxPanel {
public:
    explicit TitleBarPanel(wxWindow* parent);

private:
    void BuildLayout();
    /// The icon beside the executable ("resources/ic_DEXMON_color.png") at `size` pixels; null when
    /// it is missing or does not read.
    wxStaticBitmap* LoadIconBitmap(int size);
};

}  // namespace Korvel::CORE
