#pragma once

#include "Base/Common/ActionSystem/ProductCodes.h"
#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::CORE {

/// How the core, the action groups and the registration code reach the agent configuration. The
/// service keeps it in its database (`ConfigurationManager`); the user process has a class of its own.
class IConfigurationManager {
public:
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

    virtual ~IConfigurationManager() = default;

    /// Stores when the profile was last applied (whole seconds).
    virtual bool SetLastModificationDate(TimePoint when) = 0;
    /// Stores the profile id that a change ordered from the console replaces.
    virtual bool SetProfileIdBeforeUpdateByConsole(std::int64_t id) = 0;
    /// Stores the profile id the agent works with.
    virtual bool UpdateProfileIdForInventory(std::int64_t id) = 0;
    /// Replaces the configuration with a profile document (JSON text).
    virtual bool Update(const std::string& text) = 0;
    /// When the current profile was applied; none when the stored profile id is not the current one.
    virtual std::optional<TimePoint> GetLastModificationDate() = 0;
    /// The stored configuration document, or an empty text.
    virtual std::string GetRaw() = 0;
    virtual std::optional<std::int64_t> GetProfileIdBeforeUpdateByConsole() = 0;
    virtual bool DeleteProfileIdBeforeUpdateByConsole() = 0;
    /// A copy of the current configuration.
    virtual Common::AgentConfigurationInfo GetCopy() const { return _configuration; }

    /// The products the sections of the current configuration enable, each once, in the order the
    /// module gate expects: 30, 1, 28, 31, 8 (its own section or the patch section), 6.
    std::vector<ProductCodes> GetActiveProducts() const;

protected:
    Common::AgentConfigurationInfo _configuration;
};

}  // namespace Korvel::CORE
