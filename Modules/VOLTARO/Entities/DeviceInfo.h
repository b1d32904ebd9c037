#pragma once

#include "Base/Common/DataAccess/JSON.h"

#include <cstdint>
#include <string>

namespace Korvel::Voltaro {

/// The device a power inventory describes.
class DeviceInfo {
public:
    /// Milliseconds since the epoch.
    std::int64_t assetDate = 0;
    std::string guid;

    /// {"assetDate", "guid"}.
    operator json::JSON() const;
};

}  // namespace Korvel::Voltaro
