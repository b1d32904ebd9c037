#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <string>

namespace Korvel::Common {

/// One mounted volume of a physical disk. Sizes in bytes.
class LogicalDiskInfo final : public ISerializerJson {
public:
    std::int64_t freeSpace = 0;
    std::int64_t totalSpace = 0;
    std::string fileSystem;
    /// Mount point (one fallback collector puts the volume's BSD name here).
    std::string mountPoint;
    /// Media type of the disk that holds the volume, where known.
    std::string driveType;
    std::string volumeName;
    /// Volume UUID or device name.
    std::string volumeSerial;

    LogicalDiskInfo() = default;
    /// Reads the stored JSON form; never fails.
    explicit LogicalDiskInfo(const boost::property_tree::ptree& tree);

    operator json::JSON() const override;
    /// Its own tree (camelCase keys, texts as UTF-8 of their locale reading).
    operator boost::property_tree::ptree() const;
    /// The form inside a physical disk's tree (PascalCase keys, texts as they are).
    boost::property_tree::ptree DiskTree() const;

    bool operator==(const LogicalDiskInfo& other) const;
};

}  // namespace Korvel::Common
