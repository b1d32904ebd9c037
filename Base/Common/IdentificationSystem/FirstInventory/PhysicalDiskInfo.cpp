#include "Base/Common/IdentificationSystem/FirstInventory/PhysicalDiskInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Disk = PhysicalDiskInfo;

// In tree order (the tree puts the two lists first).
const auto kPhysicalDiskInfoFields = std::make_tuple(
    F("busType", "BusType", &Disk::busType), F("pnpDeviceId", "DeviceId", &Disk::pnpDeviceId),
    F("manufacturer", "Manufacturer", &Disk::manufacturer), F("mediaType", "MediaType", &Disk::mediaType),
    F("model", "Model", &Disk::model), F("serial", "Serial", &Disk::serial), F("size", "Size", &Disk::size));

template <typename T>
pt::ptree DiskTree(const T& record) {
    return record.DiskTree();
}

}  // namespace

PhysicalDiskInfo::PhysicalDiskInfo(const pt::ptree& tree)
    : logicalDisks(ParseLogicalDisks(tree)), partitions(ParsePartitions(tree)) {
    ReadFields(tree, *this, kPhysicalDiskInfoFields);
}

PhysicalDiskInfo::operator json::JSON() const {
    json::JSON result = ObjectOf(*this, kPhysicalDiskInfoFields);
    result["logicalDisk"] = WritelogicalDisk(logicalDisks);
    result["partitionDisk"] = WritePartitions(partitions);
    return result;
}

PhysicalDiskInfo::operator pt::ptree() const {
    pt::ptree tree;
    tree.push_back({"LogicalDisks", TreeList(logicalDisks, DiskTree<LogicalDiskInfo>)});
    tree.push_back({"Partitions", TreeList(partitions, DiskTree<DiskPartitionInfo>)});
    AppendFields(tree, *this, kPhysicalDiskInfoFields);
    return tree;
}

bool PhysicalDiskInfo::operator==(const PhysicalDiskInfo& other) const {
    return SameFields(*this, other, kPhysicalDiskInfoFields) && logicalDisks == other.logicalDisks &&
           partitions == other.partitions;
}

std::vector<LogicalDiskInfo> PhysicalDiskInfo::ParseLogicalDisks(const pt::ptree& tree) {
    return ReadList<LogicalDiskInfo>(tree, "logicalDisk");
}

std::vector<DiskPartitionInfo> PhysicalDiskInfo::ParsePartitions(const pt::ptree& tree) {
    return ReadList<DiskPartitionInfo>(tree, "partitionDisk");
}

json::JSON PhysicalDiskInfo::WritelogicalDisk(const std::vector<LogicalDiskInfo>& disks) {
    return FreshList(disks, RecordJson<LogicalDiskInfo>);
}

json::JSON PhysicalDiskInfo::WritePartitions(const std::vector<DiskPartitionInfo>& partitions) {
    return StartedList(partitions, RecordJson<DiskPartitionInfo>);
}

}  // namespace Korvel::Common
