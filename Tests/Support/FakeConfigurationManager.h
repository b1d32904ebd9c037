#pragma once

#include "CORE/Business/IConfigurationManager.h"

#include <mutex>
#include <optional>

namespace Korvel::Testing {

/// A configuration manager over a configuration the test sets: its sections decide the active
/// products, its communication section the registration period; the stored profile id is set apart.
class FakeConfigurationManager : public Korvel::CORE::IConfigurationManager {
public:
    /// The configuration GetCopy answers; set it before the core reads it.
    Korvel::Common::AgentConfigurationInfo& Configuration() { return _configuration; }
    /// The profile id stored in the database (none: never configured).
    std::optional<std::int64_t> storedProfileId;

    bool SetLastModificationDate(TimePoint) override { return true; }
    bool SetProfileIdBeforeUpdateByConsole(std::int64_t) override { return true; }
    bool UpdateProfileIdForInventory(std::int64_t) override { return true; }
    bool Update(const std::string&) override { return true; }
    std::optional<TimePoint> GetLastModificationDate() override { return std::nullopt; }
    std::string GetRaw() override { return {}; }
    std::optional<std::int64_t> GetProfileIdBeforeUpdateByConsole() override { return std::nullopt; }
    bool DeleteProfileIdBeforeUpdateByConsole() override { return true; }
};

}  // namespace Korvel::Testing
