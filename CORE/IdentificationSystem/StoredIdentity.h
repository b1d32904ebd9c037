#pragma once

#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"

namespace Korvel::CORE {

/// The agent's identity as the service left it on disk, for a program that talks to the server
/// without running the identification system (the one-shot inventory mode uploads its document):
/// the GUID and token from their files, no hardware hash, an empty first inventory. It stores
/// nothing: registering is the service's job.
class StoredIdentity final : public Common::IIdentificationSystem {
public:
    std::string GetHwHash() const override { return {}; }
    Common::FirstInventoryInfo GetFirstInventory() const override { return {}; }
    std::weak_ptr<Common::SmBios> GetSmBios() const override { return {}; }
    std::string GetGuid() const override;
    std::string GetToken() override;
    bool GetAcceptanceStatus() const override { return false; }
    std::optional<std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>> GetLastRegisterTime()
        const override {
        return std::nullopt;
    }
    void SetAcceptanceStatus(bool) override {}
    void SetLastRegisterTime(std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>) override {}
    /// Refused (false): only the service's identification system stores what the server issues.
    bool UpdateGuid(const std::string&) override { return false; }
    bool UpdateToken(const std::string&) override { return false; }
};

}  // namespace Korvel::CORE
