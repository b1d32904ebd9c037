#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::Common::Platform {

/// One mounted file system.
struct MountedFileSystem {
    std::string mountPoint;
    /// The file-system type name (apfs, ext4, ...).
    std::string type;
    /// The device or source it is mounted from.
    std::string mountedFrom;
    std::uint64_t blockSize = 0;
    std::uint64_t totalBlocks = 0;
    std::uint64_t freeBlocks = 0;
};

/// The table of mounted file systems, read fresh on every call.
class IMountTable {
public:
    virtual ~IMountTable() = default;
    /// Every mounted file system in table order; empty when the table cannot be read.
    virtual std::vector<MountedFileSystem> Mounts() const = 0;
};

}  // namespace Korvel::Common::Platform
