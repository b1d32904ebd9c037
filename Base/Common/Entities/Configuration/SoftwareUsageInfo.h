#pragma once

#include "Base/Common/Entities/Configuration/SoftwareIdentificationInfo.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <vector>

namespace Korvel::Common {

/// The kind of software metering; read and written as a number from 0 to 255.
enum class SoftwareUsageType : std::uint32_t {};

/// The metering settings of the software-metering section ("softwareUsageConfig").
class SoftwareUsageInfo {
public:
    /// Metered days of the week, 0 to 6.
    std::vector<std::uint8_t> days{0, 1, 2, 3, 4, 5, 6};
    std::uint8_t startHour = 0;
    std::uint8_t stopHour = 0;
    SoftwareUsageType type{};
    bool idleDetection = false;
    /// Idle time after which a program counts as unused.
    std::optional<std::chrono::minutes> idleTime = std::chrono::hours(24);
    /// The programs to meter.
    std::vector<SoftwareIdentificationInfo> softwareList;

    SoftwareUsageInfo() = default;
    SoftwareUsageInfo(const SoftwareUsageInfo&) = default;
    SoftwareUsageInfo& operator=(const SoftwareUsageInfo&) = default;
    virtual ~SoftwareUsageInfo() = default;

    /// Reads the settings on this record; missing keys reset or keep fields, never fail.
    SoftwareUsageInfo& operator=(const boost::property_tree::ptree& tree);
    /// The record's tree.
    operator boost::property_tree::ptree() const;
    bool operator==(const SoftwareUsageInfo& other) const = default;
};

/// Prints the record as compact JSON.
std::ostream& operator<<(std::ostream& out, const SoftwareUsageInfo& usage);

}  // namespace Korvel::Common
