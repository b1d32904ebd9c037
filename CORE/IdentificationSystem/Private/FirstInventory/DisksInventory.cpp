#include "CORE/IdentificationSystem/Private/FirstInventory/DisksInventory.h"

#include "Base/Common/Mac/AppleFundation.h"
#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Mac/SataInfo.h"
#include "Base/Common/Platform/Environment.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFunctions.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/CollectorRules.h"

#include <array>
#include <string_view>

namespace Korvel::CORE {

namespace pt = boost::property_tree;
using Common::AppleFundation;
using Common::LogicalDiskInfo;
using Common::PhysicalDiskInfo;
using Common::Platform::RegistryObject;

namespace {

// Mount points that hold no disk of this machine, written without their root "/".
constexpr std::array<std::string_view, 4> SKIPPED_MOUNT_POINTS = {"Network/Servers", "dev", "net",
                                                                  "Volumes/MobileBackups"};

bool IsSkippedMountPoint(std::string_view mountPoint) {
    if (!mountPoint.starts_with('/')) return false;
    mountPoint.remove_prefix(1);
    return std::find(SKIPPED_MOUNT_POINTS.begin(), SKIPPED_MOUNT_POINTS.end(), mountPoint) !=
           SKIPPED_MOUNT_POINTS.end();
}

std::string PropertyText(const Common::Platform::CfValuePtr& properties, const char* key) {
    return ToUtf8(AppleFundation::GetCFDictionaryStringProperty(properties, key));
}

std::int64_t PropertyNumber(const Common::Platform::CfValuePtr& properties, const char* key) {
    return AppleFundation::GetCFDictionaryIntergerProperty(properties, key);
}

// The first entry below `entry`, depth first, whose name contains `name` (retained for the
// caller), with the "Size" of the entry that holds it.
struct FoundBelow {
    RegistryObject entry = 0;
    std::int64_t parentSize = 0;
};

FoundBelow FindWithParentSize(RegistryObject entry, const char* name) {
    auto& registry = Common::Platform::Registry();
    const auto iterator = registry.ChildIterator(entry);
    if (iterator == 0) return {};
    FoundBelow found;
    while (const auto child = registry.IteratorNext(iterator)) {
        if (registry.Name(child).find(name) != std::string::npos) {
            found = {child, PropertyNumber(registry.Properties(entry), "Size")};
            break;
        }
        found = FindWithParentSize(child, name);
        registry.Release(child);
        if (found.entry != 0) break;
    }
    registry.Release(iterator);
    return found;
}

// The properties of the first service of a class; null when there is none.
Common::Platform::CfValuePtr ServiceProperties(const char* className) {
    auto& registry = Common::Platform::Registry();
    const auto service = registry.MatchingService(className);
    if (service == 0) return nullptr;
    auto properties = registry.Properties(service);
    registry.Release(service);
    return properties;
}

}  // namespace

DisksInventory::DisksInventory(std::unique_ptr<Common::ICommandLineWrapper> commandLine)
    : _commandLine(RequireAccess(std::move(commandLine), COMMAND_LINE_IS_NULL)), _partitions(*_commandLine) {}

std::vector<PhysicalDiskInfo> DisksInventory::GetInfo() {
    std::vector<PhysicalDiskInfo> disks;
    DiskEntries entries;
    pt::ptree tree;
    // A tool that printed nothing (missing, failed or stopped at its bound) reports no disk.
    const auto output = _commandLine->RunCommand(SYSTEM_PROFILER_COMMAND);
    if (!output.empty()) {
        Common::MacXMLToJSONParser(output, tree).Parse("plist.array");
        for (const auto& [unused, dataType] : tree.get_child("array")) {
            const auto name = dataType.get<std::string>("_dataType", "");
            if (name != "SPSerialATADataType" && name != "SPNVMeDataType") continue;
            const auto controllers = dataType.get_child_optional("_items");
            if (!controllers) continue;
            for (const auto& [unusedKey, controller] : *controllers) ReadData(controller, name, disks, entries);
        }
    }
    if (disks.empty()) {
        auto& registry = Common::Platform::Registry();
        unsigned int pci = registry.MatchingService("AppleACPIPCI");
        if (pci != 0) {
            std::list<unsigned int> devices;
            Common::SataInfo::GetSataDevicesEntry(pci, devices);
            if (devices.empty())
                disks.push_back(GetInfoSSD());
            else
                disks = GetInfoHDD(devices);
            for (const auto device : devices) registry.Release(device);
            registry.Release(pci);
        }
    }
    _partitions.SetSystemProfilerData(tree, entries);
    for (unsigned position = 0; position < disks.size(); ++position) {
        _partitions.Load(disks[position], position);
        _partitions.LoadLogicalDisks(disks[position]);
    }
    return disks;
}

void DisksInventory::ReadData(const pt::ptree& controller, const std::string& dataType,
                              std::vector<PhysicalDiskInfo>& disks, DiskEntries& entries) {
    const auto items = controller.get_child_optional("_items");
    if (!items) return;
    // Bus type and maker come from the disk entry, else from the controller that lists it.
    const auto fromDiskOrController = [&](const pt::ptree& entry, const char* key) {
        auto text = entry.get<std::string>(key, "");
        return text.empty() ? controller.get<std::string>(key, "") : text;
    };
    for (const auto& [unused, entry] : *items) {
        PhysicalDiskInfo disk;
        disk.size = entry.get<std::int64_t>("size_in_bytes", 0);
        disk.model = entry.get<std::string>("device_model", "");
        disk.serial = entry.get<std::string>("device_serial", "");
        disk.mediaType = entry.get<std::string>("spsata_medium_type", "");
        disk.pnpDeviceId = entry.get<std::string>("bsd_name", "");
        disk.busType = fromDiskOrController(entry, "spsata_physical_interconnect");
        if (disk.busType.empty()) disk.busType = dataType == "SPNVMeDataType" ? "NVMeExpress" : BUS_TYPE_HDD;
        disk.manufacturer = fromDiskOrController(entry, "spsata_vendor");
        entries[disk.pnpDeviceId] = entry;
        disks.push_back(std::move(disk));
    }
}

std::vector<PhysicalDiskInfo> DisksInventory::GetInfoHDD(const std::list<unsigned int>& devices) {
    auto& registry = Common::Platform::Registry();
    std::vector<PhysicalDiskInfo> disks;
    for (const auto device : devices) {
        const auto driver = registry.FirstChild(device);
        if (driver == 0) continue;
        if (registry.Name(driver).find("AppleAHCIDiskDriver") != std::string::npos)
            disks.push_back(GetPhysicalDiskInfo(driver));
        registry.Release(driver);
    }
    return disks;
}

PhysicalDiskInfo DisksInventory::GetPhysicalDiskInfo(unsigned int driver) {
    auto& registry = Common::Platform::Registry();
    const auto properties = registry.Properties(driver);
    PhysicalDiskInfo disk;
    disk.busType = BUS_TYPE_HDD;
    disk.mediaType = MEDIA_TYPE;
    disk.serial = PropertyText(properties, "Serial Number");
    disk.model = PropertyText(properties, "Model");

    const auto mounts = Common::Platform::MountTable().Mounts();
    if (!mounts.empty()) {
        for (const auto& mount : mounts) {
            if (IsSkippedMountPoint(mount.mountPoint)) continue;
            LogicalDiskInfo logical;
            logical.freeSpace = static_cast<std::int64_t>(mount.blockSize * mount.freeBlocks);
            logical.totalSpace = static_cast<std::int64_t>(mount.blockSize * mount.totalBlocks);
            logical.mountPoint = mount.mountPoint;
            logical.fileSystem = mount.type;
            logical.volumeName = mount.mountedFrom;
            logical.volumeSerial = mount.mountedFrom;
            if (logical.totalSpace <= 0) continue;
            disk.size += logical.totalSpace;
            disk.logicalDisks.push_back(std::move(logical));
        }
        return disk;
    }

    // Without a mount table, the partitions of the disk's GUID scheme in the registry.
    const auto scheme = FindWithParentSize(driver, "IOGUIDPartitionScheme");
    if (scheme.entry == 0) return disk;
    const auto iterator = registry.ChildIterator(scheme.entry);
    while (const auto media = iterator == 0 ? 0 : registry.IteratorNext(iterator)) {
        const auto mediaProperties = registry.Properties(media);
        LogicalDiskInfo logical;
        logical.totalSpace = PropertyNumber(mediaProperties, "Size");
        logical.volumeSerial = PropertyText(mediaProperties, "UUID");
        const auto bsdName = PropertyText(mediaProperties, "BSD Name");
        if (PartitionsInventory::IsSafeDeviceId(bsdName)) {
            const auto output = _commandLine->RunCommand("diskutil info -plist /dev/" + bsdName);
            pt::ptree info;
            try {
                if (!output.empty()) Common::MacXMLToJSONParser(output, info).ParseDict("plist.dict");
            } catch (const std::exception& error) {
                KLOG_ERR("Error parsing plist for " + bsdName + ": " + error.what());
            }
            logical.freeSpace = info.get<std::int64_t>("FreeSpace", 0);
            logical.mountPoint = info.get<std::string>("MountPoint", "");
            logical.volumeName = bsdName + " " + info.get<std::string>("MediaName", "");
        } else {
            KLOG_DBG("Unsafe device id, unable to query mount point: " + bsdName);
        }
        if (AppleFundation::GetCFDictionaryBoolProperty(mediaProperties, "Open"))
            disk.logicalDisks.push_back(std::move(logical));
        registry.Release(media);
    }
    if (iterator != 0) registry.Release(iterator);
    registry.Release(scheme.entry);
    disk.size = scheme.parentSize;
    return disk;
}

PhysicalDiskInfo DisksInventory::GetInfoSSD() {
    PhysicalDiskInfo disk;
    const auto platform = ServiceProperties("IOPlatformExpertDevice");
    disk.serial = PropertyText(platform, "IOPlatformSerialNumber");
    disk.manufacturer = PropertyText(platform, "manufacturer");
    const auto controller = ServiceProperties("AppleANS2Controller");
    disk.busType = PropertyText(controller, "Physical Interconnect");
    disk.model = PropertyText(controller, "Model Number");
    disk.mediaType = MEDIA_TYPE;

    const auto space = Common::Platform::HostFacts().DiskSpaceOf(Common::Platform::HomeFolder() / "Documents");
    LogicalDiskInfo logical;
    if (space) {
        disk.size = static_cast<std::int64_t>(space->total);
        logical.totalSpace = static_cast<std::int64_t>(space->total);
        logical.freeSpace = static_cast<std::int64_t>(space->available);
    }
    logical.mountPoint = PropertyText(ServiceProperties("AppleAPFSVolume"), "BSD Name");
    logical.fileSystem = FILE_SYSTEM_SSD;
    disk.logicalDisks.push_back(std::move(logical));
    return disk;
}

}  // namespace Korvel::CORE
