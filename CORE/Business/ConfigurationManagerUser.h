#pragma once

#include "CORE/Business/IConfigurationManager.h"

#include <string>

namespace Korvel::CORE {

/// The user process's configuration: the profile text the service handed over ("agent_config.bin"),
/// replaced by the profiles the service sends later; nothing is stored.
class ConfigurationManagerUser : public IConfigurationManager {
public:
    /// Keeps `text` as the raw start-up text and reads the document from it.
    explicit ConfigurationManagerUser(std::string text);

    /// Not kept by the user process: false.
    bool SetLastModificationDate(TimePoint when) override;
    /// Not kept by the user process: false.
    bool SetProfileIdBeforeUpdateByConsole(std::int64_t id) override;
    /// Not kept by the user process: false.
    bool UpdateProfileIdForInventory(std::int64_t id) override;
    /// Reads the document from `text`; the raw text stays the start-up one.
    bool Update(const std::string& text) override;
    /// Not kept by the user process: none.
    std::optional<TimePoint> GetLastModificationDate() override;
    /// The start-up text.
    std::string GetRaw() override;
    /// Not kept by the user process: none.
    std::optional<std::int64_t> GetProfileIdBeforeUpdateByConsole() override;
    /// Not kept by the user process: false.
    bool DeleteProfileIdBeforeUpdateByConsole() override;

private:
    std::string _raw;
};

}  // namespace Korvel::CORE
