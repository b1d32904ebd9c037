#include "Modules/TABULO/Inventory/CdromSection.h"

#include "Base/Common/Mac/AppleFundation.h"
#include "Base/Common/Mac/SataInfo.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/WxStringFunctions.h"

#include <wx/tokenzr.h>

namespace Korvel::Tabulo {

namespace {

using Korvel::Common::AppleFundation;
using Korvel::Common::Platform::CfValuePtr;

std::string OpticalText(const CfValuePtr& properties, const char* key) {
    return ToUtf8(AppleFundation::GetCFDictionaryStringProperty(properties, key));
}

// The properties of an entry; null for none.
CfValuePtr OpticalProperties(unsigned int entry) {
    return entry == 0 ? nullptr : Korvel::Common::Platform::Registry().Properties(entry);
}

}  // namespace

std::set<wxString> CdromSection::Features(const wxString& deviceTypes) {
    std::set<wxString> features;
    if (deviceTypes.empty()) return features;
    // The default mode returns empty pieces until only commas remain; commas alone give one.
    wxStringTokenizer pieces(deviceTypes, ",");
    while (pieces.HasMoreTokens()) features.insert(pieces.GetNextToken());
    return features;
}

void CdromSection::ApplyVolume(const CfValuePtr& description, CdromInfo& info) {
    if (!description) return;
    Korvel::Common::LogicalDiskInfo disk;
    disk.totalSpace = AppleFundation::GetCFDictionaryIntergerProperty(description, "TotalSize");
    disk.mountPoint = OpticalText(description, "MountPoint");
    disk.volumeName = OpticalText(description, "VolumeName");
    disk.fileSystem = OpticalText(description, "FilesystemType");
    disk.driveType = OpticalText(description, "FilesystemUserVisibleName");
    info.logicalDisk.push_back(std::move(disk));
    info.features = Features(AppleFundation::GetCFDictionaryStringProperty(description, "OpticalDeviceType"));
}

void GetCdromDiskInfo(unsigned int drive, CdromInfo& info) {
    auto& registry = Korvel::Common::Platform::Registry();
    const auto properties = OpticalProperties(drive);
    info.model = AppleFundation::GetCFDictionaryStringProperty(properties, "Model");
    info.serial = AppleFundation::GetCFDictionaryStringProperty(properties, "Serial Number");
    info.busType = AppleFundation::GetCFDictionaryStringProperty(properties, "Physical Interconnect");

    unsigned int services = drive == 0 ? 0 : AppleFundation::FindRecursiveChildren(drive, "IODVDServices");
    info.mediaType = AppleFundation::GetCFDictionaryStringProperty(OpticalProperties(services), "device-type");
    const unsigned int nub = drive == 0 ? 0 : AppleFundation::FindRecursiveChildren(drive, "IOSCSIPeripheralDeviceNub");
    info.manufacturer = AppleFundation::GetCFDictionaryStringProperty(OpticalProperties(nub), "Vendor Identification");

    // The BSD client exists while a medium is inserted; the medium is its parent.
    const unsigned int client =
        services == 0 ? 0 : AppleFundation::FindRecursiveChildren(services, "IODVDMediaBSDClient");
    const unsigned int medium = client == 0 ? 0 : registry.Parent(client);
    const std::string device =
        Korvel::Common::Platform::DeviceNodeName(OpticalText(OpticalProperties(medium), "BSD Name"));
    info.pnpDeviceId = wxString::FromUTF8(device);
    for (const unsigned int entry : {medium, client, nub, services})
        if (entry != 0) registry.Release(entry);

    // The device path reaches diskutil as one argument; its answer is read from memory.
    const auto answer = Korvel::Common::Platform::CommandRunner().Run({"diskutil", {"info", "-plist", device}});
    CdromSection::ApplyVolume(Korvel::Common::Platform::PropertyListStore().Parse(answer.output), info);
}

void CdromSection::GetInfo(std::list<CdromInfo>& drives) {
    auto& registry = Korvel::Common::Platform::Registry();
    unsigned int bridge = registry.MatchingService("AppleACPIPCI");
    if (bridge == 0) return;
    std::list<unsigned int> devices;
    Korvel::Common::SataInfo::GetSataDevicesEntry(bridge, devices);
    for (const unsigned int device : devices) {
        const unsigned int child = registry.FirstChild(device);
        if (child != 0 && registry.Name(child).find("IOAHCISerialATAPI") != std::string::npos) {
            CdromInfo info;
            GetCdromDiskInfo(child, info);
            drives.push_back(std::move(info));
        }
        if (child != 0) registry.Release(child);
        registry.Release(device);
    }
    registry.Release(bridge);
}

}  // namespace Korvel::Tabulo
