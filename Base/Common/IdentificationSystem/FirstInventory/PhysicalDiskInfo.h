#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Base/Common/IdentificationSystem/FirstInventory/DiskPartitionInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/LogicalDiskInfo.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::Common {

/// One physical disk with its volumes and partitions; identified by its device identifier.
class PhysicalDiskInfo final : public ISerializerJson {
public:
    /// Size in bytes.
    std::int64_t size = 0;
    std::string busType;
    /// The disk's BSD name (such as disk0).
    std::string pnpDeviceId;
    std::string manufacturer;
    std::string mediaType;
    std::string model;
    std::string serial;
    std::vector<LogicalDiskInfo> logicalDisks;
    std::vector<DiskPartitionInfo> partitions;

    PhysicalDiskInfo() = default;
    /// Reads the stored JSON form, lists included; never fails.
    explicit PhysicalDiskInfo(const boost::property_tree::ptree& tree);

    /// The JSON object: "logicalDisk" null when empty, "partitionDisk" [] when empty.
    operator json::JSON() const override;
    /// The registration form: "LogicalDisks", "Partitions", then the scalars ending with "Size".
    operator boost::property_tree::ptree() const;

    /// Every field equal, lists element by element in order.
    bool operator==(const PhysicalDiskInfo& other) const;
    bool operator!=(const PhysicalDiskInfo& other) const { return !(*this == other); }
    /// Same disk: equal device identifiers.
    bool HasSameKey(const PhysicalDiskInfo& other) const { return pnpDeviceId == other.pnpDeviceId; }

    static std::vector<LogicalDiskInfo> ParseLogicalDisks(const boost::property_tree::ptree& tree);
    static std::vector<DiskPartitionInfo> ParsePartitions(const boost::property_tree::ptree& tree);
    static json::JSON WritelogicalDisk(const std::vector<LogicalDiskInfo>& disks);
    static json::JSON WritePartitions(const std::vector<DiskPartitionInfo>& partitions);
};

}  // namespace Korvel::Common
