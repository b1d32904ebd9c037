#pragma once

#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// An identification system whose values the test sets; it keeps what the registration client
/// stores (GUID, token, acceptance, register time), raises identity changes on demand (RaiseChange)
/// and records the calls made to it, with their arguments for the setters ("UpdateGuid:G-1").
class FakeIdentificationSystem : public Korvel::Common::IIdentificationSystem {
public:
    using ChangeCallback = std::function<void(int change)>;
    using RegisterTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

    explicit FakeIdentificationSystem(ChangeCallback onChange = nullptr) : _onChange(std::move(onChange)) {}
    virtual ~FakeIdentificationSystem() = default;

    /// Calls the change callback as the real class does when it detects a change.
    void RaiseChange(int change) const {
        if (_onChange) _onChange(change);
    }
    void SetGuid(std::string guid) {
        std::lock_guard lock(_mutex);
        _guid = std::move(guid);
    }
    void SetToken(std::string token) {
        std::lock_guard lock(_mutex);
        _token = std::move(token);
    }
    void SetHwHash(std::string hash) {
        std::lock_guard lock(_mutex);
        _hwHash = std::move(hash);
    }
    void SetFirstInventory(Korvel::Common::FirstInventoryInfo inventory) {
        std::lock_guard lock(_mutex);
        _firstInventory = std::move(inventory);
    }
    /// What UpdateGuid and UpdateToken answer when the value differs (storing failed when false).
    void SetUpdateResult(bool stored) {
        std::lock_guard lock(_mutex);
        _updateResult = stored;
    }
    /// Names of the calls made, in order.
    std::vector<std::string> Calls() const {
        std::lock_guard lock(_mutex);
        return _calls;
    }

    std::string GetHwHash() const override {
        Record("GetHwHash");
        std::lock_guard lock(_mutex);
        return _hwHash;
    }
    Korvel::Common::FirstInventoryInfo GetFirstInventory() const override {
        Record("GetFirstInventory");
        std::lock_guard lock(_mutex);
        return _firstInventory;
    }
    std::weak_ptr<Korvel::Common::SmBios> GetSmBios() const override {
        Record("GetSmBios");
        return {};
    }
    std::string GetGuid() const override {
        Record("GetGuid");
        std::lock_guard lock(_mutex);
        return _guid;
    }
    std::string GetToken() override {
        Record("GetToken");
        std::lock_guard lock(_mutex);
        return _token;
    }
    bool GetAcceptanceStatus() const override {
        Record("GetAcceptanceStatus");
        std::lock_guard lock(_mutex);
        return _accepted;
    }
    std::optional<RegisterTime> GetLastRegisterTime() const override {
        Record("GetLastRegisterTime");
        std::lock_guard lock(_mutex);
        return _lastRegisterTime;
    }
    void SetAcceptanceStatus(bool accepted) override {
        Record(accepted ? "SetAcceptanceStatus:true" : "SetAcceptanceStatus:false");
        std::lock_guard lock(_mutex);
        _accepted = accepted;
    }
    void SetLastRegisterTime(RegisterTime time) override {
        Record("SetLastRegisterTime");
        std::lock_guard lock(_mutex);
        _lastRegisterTime = time;
    }
    bool UpdateGuid(const std::string& guid) override { return Update("UpdateGuid", _guid, guid, 1); }
    bool UpdateToken(const std::string& token) override { return Update("UpdateToken", _token, token, 3); }

private:
    void Record(const std::string& name) const {
        std::lock_guard lock(_mutex);
        _calls.push_back(name);
    }
    // As the real store: an equal value is success without a change; a new one is kept (unless the
    // test made storing fail) and raises the change.
    bool Update(const char* name, std::string& stored, const std::string& value, int change) {
        Record(std::string(name) + ":" + value);
        {
            std::lock_guard lock(_mutex);
            if (stored == value) return true;
            if (!_updateResult) return false;
            stored = value;
        }
        RaiseChange(change);
        return true;
    }

    ChangeCallback _onChange;
    mutable std::mutex _mutex;
    std::string _guid;
    std::string _token;
    std::string _hwHash = "hwhash";
    Korvel::Common::FirstInventoryInfo _firstInventory;
    bool _accepted = false;
    bool _updateResult = true;
    std::optional<RegisterTime> _lastRegisterTime;
    mutable std::vector<std::string> _calls;
};

}  // namespace Korvel::Testing
