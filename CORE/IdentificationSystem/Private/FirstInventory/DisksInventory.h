#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/PhysicalDiskInfo.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ICommandLineWrapper.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/PartitionsInventory.h"

#include <boost/property_tree/ptree.hpp>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::CORE {

/// The physical disks: NVMe and Serial ATA disks of system_profiler, else the hardware registry's
/// Serial ATA disks or its one solid-state disk; each completed by the partitions collector.
class DisksInventory {
public:
    static constexpr const char* SYSTEM_PROFILER_COMMAND =
        "system_profiler -xml SPNVMeDataType SPSerialATADataType SPStorageDataType";
    static constexpr const char* BUS_TYPE_HDD = "SATA";
    static constexpr const char* MEDIA_TYPE = "FIXED";
    static constexpr const char* FILE_SYSTEM_SSD = "APFS";

    /// Takes the wrapper over; an empty one throws std::logic_error "command line is null".
    explicit DisksInventory(std::unique_ptr<Common::ICommandLineWrapper> commandLine);
    virtual ~DisksInventory() = default;

    /// Collects the disks again: system_profiler's, else the registry's; partitions and logical
    /// disks added. Output of system_profiler that is not a property list throws the parser's error.
    std::vector<Common::PhysicalDiskInfo> GetInfo();

private:
    using DiskEntries = std::map<std::string, boost::property_tree::ptree>;

    /// One record per disk entry of a controller.
    static void ReadData(const boost::property_tree::ptree& controller, const std::string& dataType,
                         std::vector<Common::PhysicalDiskInfo>& disks, DiskEntries& entries);
    /// The Serial ATA disks behind the AHCI device entries.
    std::vector<Common::PhysicalDiskInfo> GetInfoHDD(const std::list<unsigned int>& devices);
    /// One Serial ATA disk from its disk-driver entry.
    Common::PhysicalDiskInfo GetPhysicalDiskInfo(unsigned int driver);
    /// The one solid-state disk of a machine without Serial ATA devices.
    static Common::PhysicalDiskInfo GetInfoSSD();

    std::unique_ptr<Common::ICommandLineWrapper> _commandLine;
    PartitionsInventory _partitions;
};

}  // namespace Korvel::CORE
