#include "Base/Common/IdentificationSystem/FirstInventory/DiskPartitionInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Partition = DiskPartitionInfo;

const auto kDiskPartitionInfoFields = std::make_tuple(
    F("uniqueId", "uniqueId", &Partition::uniqueId), F("order", "order", &Partition::order),
    F("name", "name", &Partition::name), F("size", "size", &Partition::size),
    F("freeSpace", "freeSpace", &Partition::freeSpace), F("fileSystem", "fileSystem", &Partition::fileSystem),
    F("hasFileSystem", "hasFileSystem", &Partition::hasFileSystem), F("type", "type", &Partition::type),
    F("isCipher", "isCipher", &Partition::isCipher), F("typeCipher", "typeCipher", &Partition::typeCipher));

const auto kPartitionDiskTreeFields =
    std::make_tuple(F("", "UniqueId", &Partition::uniqueId), F("", "Order", &Partition::order),
                    F("", "Name", &Partition::name), F("", "PartSize", &Partition::size),
                    F("", "FreeSpace", &Partition::freeSpace), F("", "FileSystem", &Partition::fileSystem),
                    F("", "HasFileSystem", &Partition::hasFileSystem), F("", "PartType", &Partition::type),
                    F("", "IsCipher", &Partition::isCipher), F("", "TypeCipher", &Partition::typeCipher));

}  // namespace

DiskPartitionInfo::DiskPartitionInfo(const pt::ptree& tree) { ReadFields(tree, *this, kDiskPartitionInfoFields); }

DiskPartitionInfo::operator json::JSON() const { return ObjectOf(*this, kDiskPartitionInfoFields); }

DiskPartitionInfo::operator pt::ptree() const { return TreeOf(*this, kDiskPartitionInfoFields); }

pt::ptree DiskPartitionInfo::DiskTree() const { return TreeOf(*this, kPartitionDiskTreeFields); }

bool DiskPartitionInfo::operator==(const DiskPartitionInfo& other) const {
    return SameFields(*this, other, kDiskPartitionInfoFields);
}

}  // namespace Korvel::Common
