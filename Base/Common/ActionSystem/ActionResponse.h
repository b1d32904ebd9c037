#pragma once

#include "Base/Common/ActionSystem/ActionResponseTable.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Korvel::Common {

/// The result of an action: a message means it failed (the message is the reason).
class ActionResponse {
public:
    /// Id 0, empty table, no message, created now, not successful.
    ActionResponse();
    virtual ~ActionResponse() = default;
    ActionResponse(const ActionResponse&) = default;
    ActionResponse& operator=(const ActionResponse&) = default;

    /// Compares action id, result rows and success flag only.
    bool operator==(const ActionResponse& other) const;

    std::uint32_t GetActionId() const { return _actionId; }
    void SetActionId(std::uint32_t id) { _actionId = id; }
    ActionResponseTable& GetTable() { return _table; }
    const ActionResponseTable& GetTable() const { return _table; }
    void SetTable(const ActionResponseTable& table) { _table = table; }
    /// The failure reason; absent when the action succeeded.
    const std::optional<std::string>& GetMessage() const { return _message; }
    void SetMessage(const std::optional<std::string>& message) { _message = message; }
    ActionTimePoint GetCreationTime() const { return _creationTime; }
    void SetCreationTime(ActionTimePoint time) { _creationTime = time; }
    /// Yes/no outcome of actions that report one.
    bool GetSuccess() const { return _success; }
    void SetSuccess(bool success) { _success = success; }

private:
    std::uint32_t _actionId = 0;
    ActionResponseTable _table;
    std::optional<std::string> _message;
    ActionTimePoint _creationTime;
    bool _success = false;
};

}  // namespace Korvel::Common
