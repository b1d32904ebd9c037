#pragma once

#include "Modules/TABULO/Entities/GeoLocationPoint.h"

#include <chrono>
#include <memory>

namespace Korvel::Common::Platform {
class ILocationService;
class ISleeper;
}  // namespace Korvel::Common::Platform

namespace Korvel::Tabulo {

/// The location step of the inventory: one query on a worker thread of its own, awaited for a
/// bounded time on the platform clock.
class GeoLocationCommon {
public:
    static constexpr std::chrono::minutes DEFAULT_BOUND{5};

    explicit GeoLocationCommon(std::chrono::milliseconds bound = DEFAULT_BOUND) : _bound(bound) {}

    /// The position, or the zero point (logged) when the query failed or gave no result within the
    /// bound. A worker that does not answer is left running on its own state and is not joined;
    /// while it runs, later calls give the zero point at once.
    GeoLocationPoint GetLocation() const;
    /// The body of the worker: one query over these services.
    static GeoLocationPoint GetLocationAsync(std::shared_ptr<Korvel::Common::Platform::ILocationService> service,
                                             std::shared_ptr<Korvel::Common::Platform::ISleeper> sleeper);

    /// Whether a worker of this process has not ended yet.
    static bool QueryRunning();

private:
    std::chrono::milliseconds _bound;
};

}  // namespace Korvel::Tabulo
