#pragma once

#include "Base/Common/Entities/Configuration/ScheduleInfo.h"
#include "Base/Common/Entities/Configuration/SoftwareUsageInfo.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <iosfwd>
#include <optional>

namespace Korvel::Common {

/// The software-metering section ("meterix") of the configuration profile.
class MeterixConfigurationInfo {
public:
    std::optional<ScheduleInfo> inventory;
    /// Metering settings; a read section always holds them.
    std::optional<SoftwareUsageInfo> softwareUsageConfig;

    MeterixConfigurationInfo() = default;
    MeterixConfigurationInfo(const MeterixConfigurationInfo&) = default;
    MeterixConfigurationInfo& operator=(const MeterixConfigurationInfo&) = default;
    virtual ~MeterixConfigurationInfo() = default;

    /// Reads the section; missing usage settings become the defaults.
    MeterixConfigurationInfo& operator=(const boost::property_tree::ptree& tree);
    /// The section's tree.
    operator boost::property_tree::ptree() const;
    bool operator==(const MeterixConfigurationInfo& other) const = default;
};

/// Prints the section as compact JSON.
std::ostream& operator<<(std::ostream& out, const MeterixConfigurationInfo& section);

}  // namespace Korvel::Common
