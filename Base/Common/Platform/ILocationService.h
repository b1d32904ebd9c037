#pragma once

#include <optional>

namespace Korvel::Common::Platform {

/// One position reported by the location service.
struct LocationFix {
    /// Degrees.
    double longitude = 0;
    double latitude = 0;
    /// Metres.
    double altitude = 0;
    /// Metres per second; negative when the service does not know it.
    double speed = 0;
};

/// The machine's location service (position updates of one query).
class ILocationService {
public:
    virtual ~ILocationService() = default;
    /// Whether the location services of the machine are on.
    virtual bool Enabled() = 0;
    /// Starts position updates at the best accuracy.
    virtual void StartUpdates() = 0;
    /// The most recent position since the start, or none yet.
    virtual std::optional<LocationFix> Latest() = 0;
    /// Stops the updates started before.
    virtual void StopUpdates() = 0;
};

}  // namespace Korvel::Common::Platform
