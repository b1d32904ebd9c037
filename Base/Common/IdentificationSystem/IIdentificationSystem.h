#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/FirstInventoryInfo.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace Korvel::Common {

class SmBios;

/// The computer's identity inside the core. Objects are never deleted through this interface.
class IIdentificationSystem {
public:
    /// The hardware hash.
    virtual std::string GetHwHash() const = 0;
    /// A freshly collected first inventory.
    virtual FirstInventoryInfo GetFirstInventory() const = 0;
    /// The SMBIOS table read at start.
    virtual std::weak_ptr<SmBios> GetSmBios() const = 0;
    /// The agent GUID given by the server; "" when none.
    virtual std::string GetGuid() const = 0;
    /// The server token; "" when none.
    virtual std::string GetToken() = 0;
    /// Whether the server accepted the agent.
    virtual bool GetAcceptanceStatus() const = 0;
    /// When the agent last registered, if ever.
    virtual std::optional<std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>>
    GetLastRegisterTime() const = 0;

    // Bookkeeping of the registration client.
    /// Keeps whether the server accepted the last registration.
    virtual void SetAcceptanceStatus(bool accepted) = 0;
    /// Keeps when the last registration request was sent.
    virtual void SetLastRegisterTime(
        std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds> time) = 0;
    /// Stores the GUID the server issued; true when it is stored now or was already.
    virtual bool UpdateGuid(const std::string& guid) = 0;
    /// Stores the token the server issued; true when it is stored now or was already.
    virtual bool UpdateToken(const std::string& token) = 0;

protected:
    ~IIdentificationSystem() = default;
};

}  // namespace Korvel::Common
