#pragma once

#include "Base/Common/Entities/IPCMessage.h"

#include <string>

namespace Korvel::Common {

/// A yes/no question for the logged-in user and the message that carries the answer back.
class QuestionDialogInfo {
public:
    /// The question shown to the user.
    std::string label;
    /// Names the product and action that receive the answer.
    IPCMessage replyMessage;

    QuestionDialogInfo() = default;
    /// Reads "label", "actionCode", "productCode", "paramName", "paramValue" (codes as unsigned
    /// 32-bit numbers, 0 when missing or bad); throws the JSON reader's error for a text that is not JSON.
    explicit QuestionDialogInfo(const std::string& json);
    /// The record as compact JSON, both codes as unsigned decimal strings.
    operator std::string() const;
};

}  // namespace Korvel::Common
