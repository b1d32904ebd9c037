#pragma once

#include "CORE/Business/User/GUI/KorvelDialogBase.h"

namespace Korvel::CORE {

/// The consent to a remote-control connection: cancel (5101) or accept (5100).
class RemoteControlDialog : public KorvelDialogBase {
public:
    RemoteControlDialog(wxWindow* parent, const LocalizedStrings& strings);

protected:
    void BuildLayout(wxPanel* container, const LocalizedStrings& strings) override;
};

}  // namespace Korvel::CORE
