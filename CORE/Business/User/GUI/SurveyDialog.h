#pragma once

#include "CORE/Business/User/GUI/KorvelDialogBase.h"

namespace Korvel::CORE {

/// The offer of the completion survey: cancel (5101) or accept (5100).
class SurveyDialog : public KorvelDialogBase {
public:
    SurveyDialog(wxWindow* parent, const LocalizedStrings& strings);

protected:
    void BuildLayout(wxPanel* container, const LocalizedStrings& strings) override;
};

}  // namespace Korvel::CORE
