#pragma once

#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "CORE/IdentificationSystem/Guid.h"
#include "CORE/IdentificationSystem/Private/DataAccess/IdentificationSystemDataAccess.h"
#include "CORE/IdentificationSystem/Token.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Korvel::Common {
class IDataBase;
class SmBios;
}  // namespace Korvel::Common

namespace Korvel::CORE {

/// The agent's identity in the service: the hardware hash (computed once, stored in
/// "SYSTEM_INFORMATION" and compared at every start to notice a database carried to other
/// hardware), the GUID and token the server issues (files of the data folder), the registration
/// bookkeeping (memory only) and a first inventory collected afresh on every request. Every member
/// may be called from any thread after construction.
class IdentificationSystem : public Common::IIdentificationSystem {
public:
    /// What the change callback is told.
    enum ChangeType : int { SmBiosChanged = 0, IdUpdated = 1, HardwareHashChanged = 2, TokenChanged = 3 };
    using ChangeCallback = std::function<void(ChangeType)>;
    using RegisterTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

    /// Runs the whole start: reads the SMBIOS table, computes the hash, stores it on the first start,
    /// and on a stored hash that differs stores the new one and raises SmBiosChanged then
    /// HardwareHashChanged on this thread before returning. Throws std::logic_error for an empty
    /// callback or when the stored rows cannot be found after the first start.
    IdentificationSystem(std::weak_ptr<Common::IDataBase> database, const ChangeCallback& callback,
                         std::uint64_t profile);
    virtual ~IdentificationSystem();
    IdentificationSystem(const IdentificationSystem&) = delete;
    IdentificationSystem& operator=(const IdentificationSystem&) = delete;

    std::string GetHwHash() const override;
    /// Collects the first inventory now; nothing is cached.
    Common::FirstInventoryInfo GetFirstInventory() const override;
    std::weak_ptr<Common::SmBios> GetSmBios() const override;
    std::string GetGuid() const override;
    std::string GetToken() override;
    bool GetAcceptanceStatus() const override;
    std::optional<RegisterTime> GetLastRegisterTime() const override;

    void SetAcceptanceStatus(bool accepted) override;
    void SetLastRegisterTime(RegisterTime time) override;
    /// Stores a GUID that differs from the stored one, then raises IdUpdated (also when storing
    /// failed). True when the value was already stored or is stored now.
    bool UpdateGuid(const std::string& guid) override;
    /// The same for the token, raising TokenChanged.
    bool UpdateToken(const std::string& token) override;

    /// Calls the change callback and waits for it to return.
    void RiseHasChangedCallback(ChangeType change) const;

private:
    void Start();
    std::string CalculateHwHash() const;
    void InitializeHwInDb(const std::string& dump);
    void LoadStoredData(const std::string& dump);
    template <typename Store>
    bool Update(Store& store, const std::string& value, const char* what, ChangeType change);

    ChangeCallback _callback;
    IdentificationSystemDataAccess _dataAccess;
    std::atomic<bool> _accepted{false};
    mutable std::mutex _registerTimeMutex;
    std::optional<RegisterTime> _lastRegisterTime;
    std::shared_ptr<Common::SmBios> _smbios;
    std::uint64_t _profile;
    std::unique_ptr<Guid> _guid;
    std::unique_ptr<Token> _token;
    /// Makes the read, compare and write of one update one step against another update.
    std::mutex _updateMutex;
    std::string _hwHash;
};

}  // namespace Korvel::CORE
