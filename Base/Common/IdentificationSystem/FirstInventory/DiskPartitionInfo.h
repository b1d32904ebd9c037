#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <string>

namespace Korvel::Common {

/// One partition of a physical disk. Sizes in bytes.
class DiskPartitionInfo final : public ISerializerJson {
public:
    /// Partition GUID, or the partition's BSD name.
    std::string uniqueId;
    /// Position of the partition on its disk.
    std::int64_t order = 0;
    std::string name;
    std::int64_t size = 0;
    std::int64_t freeSpace = 0;
    std::string fileSystem;
    bool hasFileSystem = false;
    std::string type;
    bool isCipher = false;
    std::string typeCipher;

    DiskPartitionInfo() = default;
    /// Reads the stored JSON form; never fails.
    explicit DiskPartitionInfo(const boost::property_tree::ptree& tree);

    operator json::JSON() const override;
    /// Its own tree: the JSON keys in field order.
    operator boost::property_tree::ptree() const;
    /// The form inside a physical disk's tree ("PartSize", "PartType", ...).
    boost::property_tree::ptree DiskTree() const;

    bool operator==(const DiskPartitionInfo& other) const;
};

}  // namespace Korvel::Common
