#pragma once

#include "Base/Common/Entities/Configuration/ScheduleInfo.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Common {

/// The asset-inventory section ("tabulo") of the configuration profile.
class TabuloConfigurationInfo {
public:
    /// File names the file harvest leaves out.
    std::vector<std::string> excludedFiles;
    /// Paths the file harvest leaves out.
    std::vector<std::string> excludedPaths;
    /// Executables the file harvest scans.
    std::vector<std::string> executablesToScan;
    /// File extensions the file harvest scans.
    std::vector<std::string> extensionToScan;
    std::optional<ScheduleInfo> tabuloInventory;
    std::optional<ScheduleInfo> filrexIncremental;
    std::optional<ScheduleInfo> filrexInventory;
    std::optional<ScheduleInfo> synchronization;
    /// Whether an inventory runs at user log-on.
    bool tabuloInventoryLogon = false;

    /// Reads the section; missing or bad values give the defaults.
    TabuloConfigurationInfo& operator=(const boost::property_tree::ptree& tree);
    /// The section's tree.
    operator boost::property_tree::ptree() const;
    bool operator==(const TabuloConfigurationInfo& other) const = default;
};

/// Prints the section as compact JSON.
std::ostream& operator<<(std::ostream& out, const TabuloConfigurationInfo& section);

}  // namespace Korvel::Common
