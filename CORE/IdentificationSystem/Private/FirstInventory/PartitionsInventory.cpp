#include "CORE/IdentificationSystem/Private/FirstInventory/PartitionsInventory.h"

#include "Base/Common/Mac/AppleFundation.h"
#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace Korvel::CORE {

namespace pt = boost::property_tree;
using Common::DiskPartitionInfo;
using Common::PhysicalDiskInfo;

namespace {

struct ContentType {
    const char* content;
    const char* guid;
    const char* name;
};

constexpr std::array<ContentType, 6> CONTENT_TYPES{{
    {"Apple_APFS", "{7C3457EF-0000-11AA-AA11-00306543ECAC}", "Apple APFS"},
    {"Apple_APFS_ISC", "{69646961-6700-11AA-AA11-00306543ECAC}", "Apple APFS ISC"},
    {"Apple_APFS_Recovery", "{52637672-7900-11AA-AA11-00306543ECAC}", "Apple APFS Recovery"},
    {"Apple_HFS", "{48465300-0000-11AA-AA11-00306543ECAC}", "Apple HFS+"},
    {"Apple_Boot", "{426F6F74-0000-11AA-AA11-00306543ECAC}", "Apple Boot Partition"},
    {"EFI", "{C12A7328-F81F-11D2-BA4B-00A0C93EC93B}", "System Partition"},
}};

constexpr std::array<std::pair<const char*, const char*>, 15> GPT_TYPE_NAMES{{
    {"{C12A7328-F81F-11D2-BA4B-00A0C93EC93B}", "System Partition"},
    {"{DE94BBA4-06D1-4D40-A16A-BFD50179D6AC}", "Microsoft Recovery"},
    {"{E3C9E316-0B5C-4DB8-817D-F92DF00215AE}", "Microsoft Reserved"},
    {"{EBD0A0A2-B9E5-4433-87C0-68B6B72699C7}", "Basic Data"},
    {"{5808C8AA-7E8F-42E0-85D2-E1E90434CFB3}", "LDM Metadata"},
    {"{AF9B60A0-1431-4F62-BC68-3311714A69AD}", "LDM Data"},
    {"{37AFFC90-EF7D-4E96-91C3-2D7AE055B174}", "IBM General Parallel File System"},
    {"{0FC63DAF-8483-4772-8E79-3D69D8477DE4}", "Linux Filesystem Data"},
    {"{0657FD6D-A4AB-43C4-84E5-0933C84B4F4F}", "Linux Swap"},
    {"{E6D6D379-F507-44C2-A23C-238F2A3DF928}", "Linux LVM"},
    {"{48465300-0000-11AA-AA11-00306543ECAC}", "Apple HFS+"},
    {"{7C3457EF-0000-11AA-AA11-00306543ECAC}", "Apple APFS"},
    {"{426F6F74-0000-11AA-AA11-00306543ECAC}", "Apple Boot Partition"},
    {"{69646961-6700-11AA-AA11-00306543ECAC}", "Apple APFS ISC"},
    {"{52637672-7900-11AA-AA11-00306543ECAC}", "Apple APFS Recovery"},
}};

const std::set<std::string>& KnownFileSystems() {
    static const std::set<std::string> names = {
        "NTFS",     "NTFS3",        "FAT",          "FAT32",        "FAT16",          "FAT12", "VFAT",
        "MSDOS",    "EXFAT",        "REFS",         "APFS",         "HFS+",           "HFS",   "HFSPLUS",
        "MS-DOS",   "MS-DOS FAT32", "MS-DOS FAT16", "MS-DOS FAT12", "JOURNALED HFS+", "EXT4",  "EXT3",
        "EXT2",     "BTRFS",        "XFS",          "ZFS",          "F2FS",           "JFS",   "REISERFS",
        "BCACHEFS", "UDF",          "ISO9660"};
    return names;
}

constexpr const char* APFS_CONTENT = "Apple_APFS";
constexpr const char* APFS_TYPE_NAME = "Apple APFS";
constexpr const char* UNALLOCATED_ID = "UNALLOCATED";
constexpr const char* UNALLOCATED_NAME = "Unallocated";

std::string Trimmed(const std::string& text) { return boost::algorithm::trim_copy(text); }

std::string TextAt(const pt::ptree& tree, const std::string& key) { return tree.get<std::string>(key, ""); }

std::int64_t NumberAt(const pt::ptree& tree, const std::string& key) { return tree.get<std::int64_t>(key, 0); }

// A child list ("Partitions", "Volumes", ...); an absent one is empty.
const pt::ptree& ChildAt(const pt::ptree& tree, const std::string& key) {
    static const pt::ptree none;
    const auto child = tree.get_child_optional(key);
    return child ? *child : none;
}

}  // namespace

PartitionsInventory::PartitionsInventory(Common::ICommandLineWrapper& commandLine) : _commandLine(commandLine) {}

void PartitionsInventory::SetSystemProfilerData(const pt::ptree& tree, const std::map<std::string, pt::ptree>& disks) {
    _systemProfiler = tree;
    _disks = disks;
}

std::string PartitionsInventory::ToUpperCopy(std::string text) { return boost::algorithm::to_upper_copy(text); }

bool PartitionsInventory::IsSafeDeviceId(const std::string& id) {
    if (id.empty() || id.front() == '-') return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
               c == '-' || c == '.';
    });
}

bool PartitionsInventory::IsKnownFileSystem(const std::string& fileSystem) {
    return KnownFileSystems().contains(ToUpperCopy(fileSystem));
}

std::string PartitionsInventory::GetGptTypeName(const std::string& guid) {
    const auto upper = ToUpperCopy(guid);
    for (const auto& [known, name] : GPT_TYPE_NAMES)
        if (upper == known) return name;
    return {};
}

std::string PartitionsInventory::FormatPartitionGuid(const std::string& uuid) {
    auto formatted = ToUpperCopy(uuid);
    if (!formatted.starts_with('{')) formatted.insert(formatted.begin(), '{');
    if (!formatted.ends_with('}')) formatted.push_back('}');
    return formatted;
}

std::string PartitionsInventory::ResolveIdentifier(const std::string& uuid, const std::string& identifier) {
    return uuid.empty() ? identifier : FormatPartitionGuid(uuid);
}

void PartitionsInventory::SortPartitionsByOrder(PhysicalDiskInfo& disk) {
    std::stable_sort(disk.partitions.begin(), disk.partitions.end(),
                     [](const DiskPartitionInfo& a, const DiskPartitionInfo& b) { return a.order < b.order; });
}

std::optional<DiskPartitionInfo> PartitionsInventory::BuildUnallocatedPartition(std::vector<PartitionExtent> extents,
                                                                                std::int64_t diskSize) {
    if (diskSize <= 0) return std::nullopt;
    std::erase_if(extents, [](const PartitionExtent& extent) { return extent.size <= 0; });
    std::stable_sort(extents.begin(), extents.end(),
                     [](const PartitionExtent& a, const PartitionExtent& b) { return a.offset < b.offset; });
    if (std::any_of(extents.begin(), extents.end(), [](const PartitionExtent& extent) { return extent.offset <= 0; }))
        return std::nullopt;
    std::int64_t cursor = 0;
    std::int64_t total = 0;
    std::optional<std::int64_t> firstGap;
    const auto count = [&](std::int64_t gap) {
        if (gap < UNALLOCATED_THRESHOLD) return;
        total += gap;
        if (!firstGap) firstGap = cursor;
    };
    for (const auto& extent : extents) {
        count(extent.offset - cursor);
        cursor = std::max(cursor, extent.offset + extent.size);
    }
    count(diskSize - cursor);
    if (total == 0) return std::nullopt;
    DiskPartitionInfo unallocated;
    unallocated.uniqueId = UNALLOCATED_ID;
    unallocated.name = UNALLOCATED_NAME;
    unallocated.type = UNALLOCATED_NAME;
    unallocated.order = *firstGap;
    unallocated.size = total;
    unallocated.freeSpace = total;
    return unallocated;
}

void PartitionsInventory::AppendUnallocatedPartition(PhysicalDiskInfo& disk, std::int64_t diskSize) {
    std::vector<PartitionExtent> extents;
    for (const auto& partition : disk.partitions) extents.push_back({partition.order, partition.size});
    if (auto unallocated = BuildUnallocatedPartition(std::move(extents), diskSize))
        disk.partitions.push_back(std::move(*unallocated));
    SortPartitionsByOrder(disk);
}

std::optional<pt::ptree> PartitionsInventory::RunDiskutilPlist(const std::string& command, const std::string& label) {
    const auto output = _commandLine.RunCommand(command);
    if (output.empty()) {
        KLOG_DBG("No plist data returned for " + label);
        return std::nullopt;
    }
    try {
        pt::ptree tree;
        Common::MacXMLToJSONParser(output, tree).ParseDict("plist.dict");
        return tree;
    } catch (const std::exception& error) {
        KLOG_ERR("Error parsing plist for " + label + ": " + error.what());
        return std::nullopt;
    }
}

std::optional<std::int64_t> PartitionsInventory::GetPartitionBaseOffset(const std::string& id) {
    auto& registry = Common::Platform::Registry();
    const auto entry = registry.MatchingBsdName(id);
    if (entry == 0) return std::nullopt;
    const auto base = Common::AppleFundation::GetCFDictionaryIntergerProperty(registry.Properties(entry), "Base");
    registry.Release(entry);
    if (base <= 0) return std::nullopt;
    return base;
}

std::int64_t PartitionsInventory::GetPartitionOrderFromBsdName(const std::string& id) {
    const auto s = id.rfind('s');
    if (s == std::string::npos || s + 1 >= id.size()) return 0;
    const auto digits = id.substr(s + 1);
    if (digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoll(digits);
}

std::string PartitionsInventory::GetPartitionTypeFromDiskutilContent(const std::string& content) {
    if (content.empty()) return "Unknown";
    for (const auto& type : CONTENT_TYPES)
        if (boost::algorithm::iequals(content, type.content)) return type.name;
    return content;
}

std::string PartitionsInventory::GetFileSystemFromDiskutilContent(const std::string& content) {
    if (boost::algorithm::istarts_with(content, "Apple_APFS")) return "APFS";
    if (boost::algorithm::iequals(content, "Apple_HFS")) return "HFS+";
    if (boost::algorithm::iequals(content, "EFI")) return "FAT32";
    return {};
}

std::pair<bool, std::string> PartitionsInventory::GetFileVaultInfo() {
    const auto status = Trimmed(_commandLine.RunCommand("fdesetup status"));
    if (boost::algorithm::icontains(status, "FileVault is On")) return {true, "FileVault"};
    return {false, ""};
}

std::string PartitionsInventory::GetVolumePhysicalStore(const std::string& volumeUuid) {
    if (!IsSafeDeviceId(volumeUuid)) {
        KLOG_DBG("Unsafe volume id, unable to query physical store: " + volumeUuid);
        return {};
    }
    auto store = Trimmed(_commandLine.RunCommand("diskutil info " + volumeUuid +
                                                 " | grep \"APFS Physical Store:\" | awk -F: '{print $2}'"));
    if (store.empty())
        store = Trimmed(_commandLine.RunCommand("diskutil info " + volumeUuid +
                                                " | grep \"Device Identifier:\" | awk -F: '{print $2}'"));
    return store;
}

std::vector<PartitionsInventory::SystemProfilerVolumeData> PartitionsInventory::LoadStorageVolumes(
    const std::string& model) const {
    std::vector<SystemProfilerVolumeData> volumes;
    if (!_systemProfiler) return volumes;
    const auto wanted = Trimmed(model);
    for (const auto& [key, dataType] : ChildAt(*_systemProfiler, "array")) {
        if (TextAt(dataType, "_dataType") != "SPStorageDataType") continue;
        for (const auto& [unused, volume] : ChildAt(dataType, "_items")) {
            const auto device = volume.get_optional<std::string>("physical_drive.device_name");
            if (!device || Trimmed(*device) != wanted) continue;
            volumes.push_back({NumberAt(volume, "size_in_bytes"), NumberAt(volume, "free_space_in_bytes"),
                               TextAt(volume, "file_system"), TextAt(volume, "volume_uuid"),
                               TextAt(volume, "physical_drive.medium_type")});
        }
    }
    return volumes;
}

std::map<std::string, PartitionsInventory::SystemProfilerVolumeData> PartitionsInventory::LoadSystemProfilerPartitions(
    PhysicalDiskInfo& disk) {
    std::map<std::string, SystemProfilerVolumeData> map;
    const auto entry = _disks.find(disk.pnpDeviceId);
    if (entry == _disks.end()) {
        KLOG_DBG("system_profiler did not report disk " + disk.pnpDeviceId);
        return map;
    }
    const auto diskVolumes = entry->second.get_child_optional("volumes");
    if (!diskVolumes) {
        KLOG_INF("Volumes not found");
        return map;
    }
    auto storage = LoadStorageVolumes(disk.model);
    std::vector<std::string> stores;
    for (const auto& volume : storage) stores.push_back(GetVolumePhysicalStore(volume.volumeUuid));
    for (const auto& [unused, volume] : *diskVolumes) {
        const auto bsdName = Trimmed(TextAt(volume, "bsd_name"));
        if (bsdName.empty()) continue;
        SystemProfilerVolumeData data{NumberAt(volume, "size_in_bytes"), 0, TextAt(volume, "file_system"),
                                      TextAt(volume, "volume_uuid"), ""};
        for (std::size_t i = 0; i < storage.size(); ++i) {
            if (stores[i] != bsdName) continue;
            data = storage[i];
            if (disk.mediaType.empty() && !storage[i].mediumType.empty()) disk.mediaType = storage[i].mediumType;
            break;
        }
        map[bsdName] = data;
    }
    return map;
}

void PartitionsInventory::Load(PhysicalDiskInfo& disk, unsigned /*position*/) {
    KLOG_VER(">>");
    if (disk.pnpDeviceId.empty()) {
        KLOG_DBG("Empty device id, unable to load partitions");
        return;
    }
    if (!IsSafeDeviceId(disk.pnpDeviceId)) {
        KLOG_DBG("Unsafe device id, unable to load partitions: " + disk.pnpDeviceId);
        return;
    }
    const auto volumes = LoadSystemProfilerPartitions(disk);
    const auto list = RunDiskutilPlist("diskutil list -plist " + disk.pnpDeviceId, disk.pnpDeviceId);
    if (!list) {
        KLOG_VER("<<");
        return;
    }
    try {
        LoadPartitions(disk, *list, volumes);
    } catch (const std::exception& error) {
        KLOG_ERR("Error parsing partitions for " + disk.pnpDeviceId + ": " + error.what());
    }
    KLOG_VER("<<");
}

void PartitionsInventory::LoadPartitions(PhysicalDiskInfo& disk, const pt::ptree& list,
                                         const std::map<std::string, SystemProfilerVolumeData>& volumes) {
    const auto all = list.get_child_optional("AllDisksAndPartitions");
    if (!all) {
        KLOG_DBG("diskutil did not report AllDisksAndPartitions for " + disk.pnpDeviceId);
        return;
    }
    const auto id = Trimmed(disk.pnpDeviceId);
    for (const auto& [unused, entry] : *all) {
        if (Trimmed(TextAt(entry, "DeviceIdentifier")) != id) continue;
        const auto diskSize = NumberAt(entry, "Size");
        const auto content = TextAt(entry, "Content");
        const bool hasScheme = content.ends_with("_partition_scheme");
        const auto partitions = entry.get_child_optional("Partitions");
        if (!partitions || partitions->empty()) {
            if (hasScheme || content.empty()) AppendUnallocatedPartition(disk, diskSize);
            KLOG_DBG("Disk " + disk.pnpDeviceId + " has no partitions");
            break;
        }
        bool offsetsKnown = true;
        std::vector<PartitionExtent> extents;
        std::optional<std::pair<bool, std::string>> fileVault;
        for (const auto& [unusedKey, item] : *partitions) {
            const auto identifier = TextAt(item, "DeviceIdentifier");
            const auto partitionContent = TextAt(item, "Content");
            DiskPartitionInfo partition;
            partition.uniqueId = ResolveIdentifier(TextAt(item, "DiskUUID"), identifier);
            partition.name = identifier;
            if (const auto offset = GetPartitionBaseOffset(identifier)) {
                partition.order = *offset;
                extents.push_back({*offset, NumberAt(item, "Size")});
            } else {
                partition.order = GetPartitionOrderFromBsdName(identifier);
                offsetsKnown = false;
            }
            const auto volume = volumes.find(identifier);
            if (volume != volumes.end()) {
                partition.size = volume->second.size;
                partition.freeSpace = volume->second.freeSpace;
            } else {
                partition.size = NumberAt(item, "Size");
            }
            partition.type = GetPartitionTypeFromDiskutilContent(partitionContent);
            partition.fileSystem = volume != volumes.end() && !volume->second.fileSystem.empty()
                                       ? volume->second.fileSystem
                                       : GetFileSystemFromDiskutilContent(partitionContent);
            partition.hasFileSystem = IsKnownFileSystem(partition.fileSystem);
            if (partitionContent == APFS_CONTENT) {
                if (!fileVault) fileVault = GetFileVaultInfo();
                partition.isCipher = fileVault->first;
                partition.typeCipher = fileVault->second;
            }
            KLOG_VER("Partition: " + partition.uniqueId + " | Name: " + partition.name + " | Type: " + partition.type +
                     " | Order: " + std::to_string(partition.order) + " | FS: " + partition.fileSystem);
            disk.partitions.push_back(std::move(partition));
        }
        if (hasScheme && offsetsKnown) {
            if (auto unallocated = BuildUnallocatedPartition(extents, diskSize))
                disk.partitions.push_back(std::move(*unallocated));
        } else {
            KLOG_DBG("Unallocated space skipped for " + disk.pnpDeviceId + ": no partition scheme or unknown offsets");
        }
        break;
    }
    SortPartitionsByOrder(disk);
}

std::string PartitionsInventory::GetVolumeMountPoint(const std::string& id) {
    if (!IsSafeDeviceId(id)) {
        KLOG_DBG("Unsafe device id, unable to query mount point: " + id);
        return {};
    }
    const auto info = RunDiskutilPlist("diskutil info -plist " + id, id);
    return info ? TextAt(*info, "MountPoint") : std::string();
}

void PartitionsInventory::LoadLogicalDisks(PhysicalDiskInfo& disk) {
    KLOG_VER(">>");
    if (!disk.logicalDisks.empty()) {
        KLOG_VER("<<");
        return;
    }
    const bool hasApfs =
        std::any_of(disk.partitions.begin(), disk.partitions.end(),
                    [](const DiskPartitionInfo& partition) { return partition.type == APFS_TYPE_NAME; });
    if (!hasApfs) {
        KLOG_DBG("No Apple_APFS partition found, unable to derive logical disks");
        return;
    }
    try {
        const auto list = RunDiskutilPlist("diskutil apfs list -plist", "diskutil apfs list");
        if (!list) return;
        const auto containers = list->get_child_optional("Containers");
        if (!containers) {
            KLOG_DBG("diskutil apfs list did not report Containers");
            return;
        }
        const auto prefix = disk.pnpDeviceId + "s";
        for (const auto& [unused, container] : *containers) {
            const auto& stores = ChildAt(container, "PhysicalStores");
            const bool belongs = std::any_of(stores.begin(), stores.end(), [&](const auto& store) {
                return TextAt(store.second, "DeviceIdentifier").starts_with(prefix);
            });
            if (!belongs) continue;
            const auto capacity = NumberAt(container, "CapacityCeiling");
            const auto free = NumberAt(container, "CapacityFree");
            for (const auto& [unusedKey, volume] : ChildAt(container, "Volumes")) {
                const auto& roles = ChildAt(volume, "Roles");
                const bool data = std::any_of(roles.begin(), roles.end(),
                                              [](const auto& role) { return role.second.data() == "Data"; });
                if (!data) continue;
                const auto identifier = TextAt(volume, "DeviceIdentifier");
                const auto mountPoint = GetVolumeMountPoint(identifier);
                if (mountPoint.empty()) {
                    KLOG_DBG("Data-role volume " + identifier + " is not mounted, skipping");
                    continue;
                }
                Common::LogicalDiskInfo logical;
                logical.freeSpace = free;
                logical.totalSpace = capacity;
                logical.fileSystem = "APFS";
                logical.mountPoint = mountPoint;
                const auto name = TextAt(volume, "Name");
                logical.volumeName = name.empty() ? identifier : name;
                logical.volumeSerial = ResolveIdentifier(TextAt(volume, "APFSVolumeUUID"), identifier);
                logical.driveType = disk.mediaType;
                disk.logicalDisks.push_back(std::move(logical));
            }
        }
    } catch (const std::exception& error) {
        KLOG_ERR("Error parsing 'diskutil apfs list' for " + disk.pnpDeviceId + ": " + error.what());
    }
    KLOG_VER("<<");
}

}  // namespace Korvel::CORE
