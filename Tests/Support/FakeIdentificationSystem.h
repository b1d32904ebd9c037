#pragma once

#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// An identification system with a GUID set by the test; it raises identity changes on demand
/// (RaiseChange) and records the calls made to it.
class FakeIdentificationSystem : public Korvel::Common::IIdentificationSystem {
public:
    using ChangeCallback = std::function<void(int change)>;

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
    /// Names of the calls made, in order.
    std::vector<std::string> Calls() const {
        std::lock_guard lock(_mutex);
        return _calls;
    }

    std::string GetHwHash() const override { return Record("GetHwHash"), "hwhash"; }
    Korvel::Common::FirstInventoryInfo GetFirstInventory() const override {
        Record("GetFirstInventory");
        return {};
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
    std::string GetToken() override { return Record("GetToken"), ""; }
    bool GetAcceptanceStatus() const override { return Record("GetAcceptanceStatus"), false; }
    std::optional<std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>> GetLastRegisterTime()
        const override {
        Record("GetLastRegisterTime");
        return std::nullopt;
    }

private:
    void Record(const std::string& name) const {
        std::lock_guard lock(_mutex);
        _calls.push_back(name);
    }

    ChangeCallback _onChange;
    mutable std::mutex _mutex;
    std::string _guid;
    mutable std::vector<std::string> _calls;
};

}  // namespace Korvel::Testing
