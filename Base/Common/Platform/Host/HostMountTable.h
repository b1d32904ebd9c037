#pragma once

#include "Base/Common/Platform/IMountTable.h"

#include <string>

namespace Korvel::Common::Platform::Host {

/// The mounted file systems listed in the text of /proc/self/mounts (octal escapes such as \040
/// decoded), without their sizes.
std::vector<MountedFileSystem> MountsFromTable(const std::string& mountsText);

/// /proc/self/mounts, each entry sized with statvfs; an entry statvfs cannot read keeps 0 blocks.
class HostMountTable : public IMountTable {
public:
    std::vector<MountedFileSystem> Mounts() const override;
};

}  // namespace Korvel::Common::Platform::Host
