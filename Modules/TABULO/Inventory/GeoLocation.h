#pragma once

#include "Modules/TABULO/Entities/GeoLocationPoint.h"

#include <memory>

namespace Korvel::Common::Platform {
class ILocationService;
class ISleeper;
}  // namespace Korvel::Common::Platform

namespace Korvel::Tabulo {

/// One query of the location service on the calling thread: on, start, up to six reads a second
/// apart, stop.
class GeoLocation {
public:
    /// Reads allowed after the first one.
    static constexpr int MORE_READS = 5;

    GeoLocation(std::shared_ptr<Korvel::Common::Platform::ILocationService> service,
                std::shared_ptr<Korvel::Common::Platform::ISleeper> sleeper);

    /// The position, or the zero point when the service is off or gives none (logged). The updates
    /// are stopped again whenever they were started, also when a read throws.
    GeoLocationPoint GetLocation();

private:
    std::shared_ptr<Korvel::Common::Platform::ILocationService> _service;
    std::shared_ptr<Korvel::Common::Platform::ISleeper> _sleeper;
};

}  // namespace Korvel::Tabulo
