#pragma once

#include "Base/Common/Entities/Configuration/ScheduleInfo.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <iosfwd>
#include <optional>

namespace Korvel::Common {

/// The patch section ("patchro") of the configuration profile.
class PatchroConfigurationInfo {
public:
    std::optional<ScheduleInfo> synchronization;
    std::optional<ScheduleInfo> inventory;
    /// Whether a patch inventory runs at user log-on.
    bool patchroInventoryLogon = false;

    /// Reads the section; missing or bad values give the defaults.
    PatchroConfigurationInfo& operator=(const boost::property_tree::ptree& tree);
    /// The section's tree.
    operator boost::property_tree::ptree() const;
    bool operator==(const PatchroConfigurationInfo& other) const = default;
};

/// Prints the section as compact JSON.
std::ostream& operator<<(std::ostream& out, const PatchroConfigurationInfo& section);

}  // namespace Korvel::Common
