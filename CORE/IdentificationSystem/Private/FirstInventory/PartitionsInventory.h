#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/PhysicalDiskInfo.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ICommandLineWrapper.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::CORE {

/// Completes the disks of the disks collector: partitions from diskutil with the volume data of
/// system_profiler, type names and file systems, FileVault encipherment, one entry for the
/// unallocated space, the partitions sorted by their start; and, for a disk without logical disks,
/// the mounted APFS data volumes. Every device or volume id goes into a command line only after
/// IsSafeDeviceId.
class PartitionsInventory {
public:
    /// Volume data system_profiler reported.
    struct SystemProfilerVolumeData {
        std::int64_t size = 0;
        std::int64_t freeSpace = 0;
        std::string fileSystem;
        std::string volumeUuid;
        std::string mediumType;
    };
    /// Start and size of one partition, in bytes.
    struct PartitionExtent {
        std::int64_t offset = 0;
        std::int64_t size = 0;
    };

    /// A gap counts as unallocated space from this many bytes on (16 MiB).
    static constexpr std::int64_t UNALLOCATED_THRESHOLD = 16777216;

    /// Binds the wrapper (owned by the disks collector).
    explicit PartitionsInventory(Common::ICommandLineWrapper& commandLine);
    virtual ~PartitionsInventory() = default;

    /// Keeps copies of the whole system_profiler tree and of the entry of each disk by BSD name.
    void SetSystemProfilerData(const boost::property_tree::ptree& tree,
                               const std::map<std::string, boost::property_tree::ptree>& disks);
    /// Fills the disk's partitions; `position` is its place in the collector's list.
    void Load(Common::PhysicalDiskInfo& disk, unsigned position);
    /// Adds logical disks from the mounted APFS data volumes when the disk has none.
    void LoadLogicalDisks(Common::PhysicalDiskInfo& disk);

    static std::string ToUpperCopy(std::string text);
    /// Not empty, and only ASCII letters, digits, "/", "_", "-" and "." with no leading "-" (which
    /// a tool would take for an option).
    static bool IsSafeDeviceId(const std::string& id);
    /// One of the known file-system names, compared in upper case.
    static bool IsKnownFileSystem(const std::string& fileSystem);
    /// The name of a GPT type GUID ("{...}", any case); empty when unknown.
    static std::string GetGptTypeName(const std::string& guid);
    /// The UUID in upper case inside braces.
    static std::string FormatPartitionGuid(const std::string& uuid);
    /// FormatPartitionGuid(uuid), or `identifier` when the UUID is empty.
    static std::string ResolveIdentifier(const std::string& uuid, const std::string& identifier);
    /// Stable sort by ascending order.
    static void SortPartitionsByOrder(Common::PhysicalDiskInfo& disk);
    /// The one "Unallocated" partition of the gaps of at least 16 MiB between and after the extents
    /// (ordered at the first gap); none when there is no such gap, the size is 0 or less, or an
    /// extent starts at 0 or before.
    static std::optional<Common::DiskPartitionInfo> BuildUnallocatedPartition(std::vector<PartitionExtent> extents,
                                                                              std::int64_t diskSize);
    /// Adds the unallocated entry of the disk's current partitions and sorts them.
    static void AppendUnallocatedPartition(Common::PhysicalDiskInfo& disk, std::int64_t diskSize);

private:
    std::map<std::string, SystemProfilerVolumeData> LoadSystemProfilerPartitions(Common::PhysicalDiskInfo& disk);
    std::vector<SystemProfilerVolumeData> LoadStorageVolumes(const std::string& model) const;
    std::string GetVolumePhysicalStore(const std::string& volumeUuid);
    std::optional<boost::property_tree::ptree> RunDiskutilPlist(const std::string& command, const std::string& label);
    std::string GetVolumeMountPoint(const std::string& id);
    static std::optional<std::int64_t> GetPartitionBaseOffset(const std::string& id);
    static std::int64_t GetPartitionOrderFromBsdName(const std::string& id);
    static std::string GetPartitionTypeFromDiskutilContent(const std::string& content);
    static std::string GetFileSystemFromDiskutilContent(const std::string& content);
    /// Whether FileVault is on, and its cipher text.
    std::pair<bool, std::string> GetFileVaultInfo();
    void LoadPartitions(Common::PhysicalDiskInfo& disk, const boost::property_tree::ptree& list,
                        const std::map<std::string, SystemProfilerVolumeData>& volumes);

    Common::ICommandLineWrapper& _commandLine;
    std::optional<boost::property_tree::ptree> _systemProfiler;
    std::map<std::string, boost::property_tree::ptree> _disks;
};

}  // namespace Korvel::CORE
