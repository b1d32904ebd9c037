#pragma once

#include <filesystem>

namespace Korvel::Common {

/// Whether a download fits on a disk.
class DiskSpaceValidation {
public:
    /// True when `bytes` is less than the space users may still use on the working folder's volume.
    bool ValidateFreeSpace(unsigned long long bytes) const;
    /// The same for the volume that holds `folder` (the folder a download goes to).
    bool ValidateFreeSpace(unsigned long long bytes, const std::filesystem::path& folder) const;
};

}  // namespace Korvel::Common
