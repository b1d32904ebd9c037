#pragma once

#include "Base/Common/Platform/ILocationService.h"

namespace Korvel::Common::Platform::Host {

/// This platform has no location service: it is always off and never opens anything.
class HostLocationService : public ILocationService {
public:
    bool Enabled() override { return false; }
    void StartUpdates() override {}
    std::optional<LocationFix> Latest() override { return std::nullopt; }
    void StopUpdates() override {}
};

}  // namespace Korvel::Common::Platform::Host
