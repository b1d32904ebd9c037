#pragma once

#include "CORE/Business/User/GUI/KorvelDialogBase.h"

namespace Korvel::CORE {

/// The information dialog: the service's text and one OK button (5100); grows with the text,
/// never below 440 x 240.
class MessageDialog : public KorvelDialogBase {
public:
    MessageDialog(wxWindow* parent, const LocalizedStrings& strings, const wxString& message);

protected:
    void BuildLayout(wxPanel* container, const LocalizedStrings& strings) override;

private:
    wxString _message;
};

}  // namespace Korvel::CORE
