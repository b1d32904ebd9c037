#include "CORE/IdentificationSystem/IdentificationSystem.h"

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/IdentificationSystem/HardwareHash/HardwareHasher.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/FirstInventoryHarvester.h"

#include <sstream>
#include <stdexcept>

namespace Korvel::CORE {

IdentificationSystem::IdentificationSystem(std::weak_ptr<Common::IDataBase> database, const ChangeCallback& callback,
                                           std::uint64_t profile)
    : _callback(callback), _dataAccess(std::move(database)), _profile(profile) {
    if (!_callback) throw std::logic_error("Identification System Empty functor value changed callback");
    _guid = std::make_unique<Guid>();
    _token = std::make_unique<Token>();
    Start();
}

IdentificationSystem::~IdentificationSystem() = default;

void IdentificationSystem::Start() {
    _smbios = std::make_shared<Common::SmBios>();
    _hwHash = CalculateHwHash();
    std::ostringstream dump;
    dump << *_smbios;
    InitializeHwInDb(dump.str());
    LoadStoredData(dump.str());
}

std::string IdentificationSystem::CalculateHwHash() const {
    return HardwareHash::HardwareHasher::ComputeHwHash(_smbios);
}

void IdentificationSystem::InitializeHwInDb(const std::string& dump) {
    if (_dataAccess.GetSmBiosDump()) return;
    KLOG_INF("About to save smbios dump into data base, this should be only one time");
    // A failed store shows in LoadStoredData as a missing row.
    _dataAccess.SetSmBiosDump(dump);
    _dataAccess.SetHwHash(_hwHash);
}

void IdentificationSystem::LoadStoredData(const std::string& dump) {
    const auto storedHash = _dataAccess.GetHwHash();
    const auto storedDump = _dataAccess.GetSmBiosDump();
    if (!storedHash || !storedDump) throw std::logic_error("Identification system Initial data was not found");
    // Exact comparison: a hash stored in another letter case is another computer's.
    if (*storedHash == _hwHash) return;
    KLOG_INF("I am a clone, change Hardware");
    _dataAccess.SetSmBiosDump(dump);
    _dataAccess.SetHwHash(_hwHash);
    RiseHasChangedCallback(SmBiosChanged);
    RiseHasChangedCallback(HardwareHashChanged);
}

void IdentificationSystem::RiseHasChangedCallback(ChangeType change) const {
    if (!_callback) {
        KLOG_ERR("unable to rise callback");
        return;
    }
    _callback(change);
}

std::string IdentificationSystem::GetHwHash() const { return _hwHash; }

Common::FirstInventoryInfo IdentificationSystem::GetFirstInventory() const {
    return FirstInventoryHarvester(GetSmBios(), _profile).GetFirstInventory();
}

std::weak_ptr<Common::SmBios> IdentificationSystem::GetSmBios() const { return _smbios; }

std::string IdentificationSystem::GetGuid() const { return _guid->Get().value_or(""); }

std::string IdentificationSystem::GetToken() { return _token->Get().value_or(""); }

bool IdentificationSystem::GetAcceptanceStatus() const { return _accepted.load(); }

std::optional<IdentificationSystem::RegisterTime> IdentificationSystem::GetLastRegisterTime() const {
    std::lock_guard lock(_registerTimeMutex);
    return _lastRegisterTime;
}

void IdentificationSystem::SetAcceptanceStatus(bool accepted) { _accepted.store(accepted); }

void IdentificationSystem::SetLastRegisterTime(RegisterTime time) {
    std::lock_guard lock(_registerTimeMutex);
    _lastRegisterTime = time;
}

template <typename Store>
bool IdentificationSystem::Update(Store& store, const std::string& value, const char* what, ChangeType change) {
    KLOG_DBG(">>");
    bool stored = true;
    bool changed = false;
    {
        std::lock_guard lock(_updateMutex);
        if (store.Get().value_or("") != value) {
            // Names what changed, never the old or the new value.
            KLOG_DBG(std::string(what) + " changed, storing the new value");
            stored = store.Set(value);
            changed = true;
        }
    }
    // Raised after the new value is in its file, so whoever the callback wakes reads it.
    if (changed) RiseHasChangedCallback(change);
    KLOG_DBG("<<");
    return stored;
}

bool IdentificationSystem::UpdateGuid(const std::string& guid) { return Update(*_guid, guid, "GUID", IdUpdated); }

bool IdentificationSystem::UpdateToken(const std::string& token) {
    return Update(*_token, token, "Token", TokenChanged);
}

}  // namespace Korvel::CORE
