#pragma once

#include "CORE/Business/User/GUI/KorvelDialogBase.h"

namespace Korvel::CORE {

/// The restart question: cancel (5101) or accept (5100).
class QuestionDialog : public KorvelDialogBase {
public:
    QuestionDialog(wxWindow* parent, const LocalizedStrings& strings);

protected:
    void BuildLayout(wxPanel* container, const LocalizedStrings& strings) override;
};

}  // namespace Korvel::CORE
