#pragma once

#include "CORE/Business/User/GUI/LocalizedStrings.h"

#include <wx/panel.h>

namespace Korvel::CORE {

/// The row of the cancel (5101) and accept (5100) buttons; a click ends the dialog's modal loop
/// with the button's id.
class ButtonPanel : public wxPanel {
public:
    ButtonPanel(wxWindow* parent, const LocalizedStrings& strings);

private:
    void BuildLayout(const LocalizedStrings& strings);
};

/// Ends the modal loop of the dialog that holds the event's window with `code` (nothing when that
/// top-level window is not a dialog).
void EndParentDialog(wxCommandEvent& event, int code);

}  // namespace Korvel::CORE
