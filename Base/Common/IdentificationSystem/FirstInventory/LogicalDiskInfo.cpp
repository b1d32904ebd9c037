#include "Base/Common/IdentificationSystem/FirstInventory/LogicalDiskInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Logical = LogicalDiskInfo;

const auto kLogicalDiskInfoFields = std::make_tuple(
    F("freeSpace", "freeSpace", &Logical::freeSpace), F("totalSpace", "totalSpace", &Logical::totalSpace),
    F("fileSystem", "fileSystem", &Logical::fileSystem, Coding::Locale),
    F("unit", "mountPoint", &Logical::mountPoint, Coding::Locale),
    F("driveType", "type", &Logical::driveType, Coding::Locale),
    F("volumeName", "volumeName", &Logical::volumeName, Coding::Locale),
    F("serial", "volumeSerial", &Logical::volumeSerial, Coding::Locale));

const auto kLogicalDiskTreeFields =
    std::make_tuple(F("", "FreeSpace", &Logical::freeSpace), F("", "TotalSpace", &Logical::totalSpace),
                    F("", "FileSystem", &Logical::fileSystem), F("", "MountPoint", &Logical::mountPoint),
                    F("", "Type", &Logical::driveType), F("", "VolumeName", &Logical::volumeName),
                    F("", "VolumeSerial", &Logical::volumeSerial));

}  // namespace

LogicalDiskInfo::LogicalDiskInfo(const pt::ptree& tree) { ReadFields(tree, *this, kLogicalDiskInfoFields); }

LogicalDiskInfo::operator json::JSON() const { return ObjectOf(*this, kLogicalDiskInfoFields); }

LogicalDiskInfo::operator pt::ptree() const { return TreeOf(*this, kLogicalDiskInfoFields); }

pt::ptree LogicalDiskInfo::DiskTree() const { return TreeOf(*this, kLogicalDiskTreeFields); }

bool LogicalDiskInfo::operator==(const LogicalDiskInfo& other) const {
    return SameFields(*this, other, kLogicalDiskInfoFields);
}

}  // namespace Korvel::Common
