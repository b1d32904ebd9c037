#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/MemoryInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/NetworkAdapterInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/OperatingSystemInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/PhysicalDiskInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/ProcessorInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/SetupInfo.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::Common {

/// The description of the computer that travels with every registration request under
/// "firstInventory", and that the asset inventory reads through the identification system.
struct FirstInventoryInfo {
    MemoryInfo memory;
    SetupInfo setup;
    /// Held for the asset inventory; not part of the registration tree.
    OperatingSystemInfo operatingSystem;
    std::string agentVersion;
    /// Host name of the computer.
    std::string deviceName;
    /// The operating system's type text.
    std::string deviceType;
    /// Domain or work-group name.
    std::string domain;
    std::string moreInformation;
    /// Agent profile id of the configuration in force when the identification system was created.
    std::uint64_t agentProfile = 0;
    std::vector<NetworkAdapterInfo> networkAdapters;
    std::vector<PhysicalDiskInfo> disks;
    std::vector<ProcessorInfo> processors;

    /// The registration tree: "Processor", "Disk", "NetworkAdapter", "Memory", "Setup",
    /// "DeviceName", "DeviceType", "Domain", "AgentProfile", "AgentVersion", "MoreInformation".
    operator boost::property_tree::ptree() const;
};

}  // namespace Korvel::Common
