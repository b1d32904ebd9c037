#include "Modules/TABULO/Inventory/GeoLocationCommon.h"

#include "Base/Common/Platform/ClockedCondition.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/TABULO/Inventory/GeoLocation.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace Korvel::Tabulo {

namespace {

constexpr const char* NO_LOCATION = "Unable to get location information";

/// What the worker hands back; owned jointly by the worker and the waiting call.
struct Query {
    std::mutex mutex;
    Korvel::Common::Platform::ClockedCondition finished;
    bool done = false;
    bool failed = false;
    GeoLocationPoint point;
};

/// Set while a worker runs (also one that the caller stopped waiting for).
std::atomic<bool> workerRunning{false};

}  // namespace

GeoLocationPoint GeoLocationCommon::GetLocationAsync(
    std::shared_ptr<Korvel::Common::Platform::ILocationService> service,
    std::shared_ptr<Korvel::Common::Platform::ISleeper> sleeper) {
    return GeoLocation(std::move(service), std::move(sleeper)).GetLocation();
}

bool GeoLocationCommon::QueryRunning() { return workerRunning; }

GeoLocationPoint GeoLocationCommon::GetLocation() const {
    if (workerRunning.exchange(true)) {
        KLOG_ERR(std::string(NO_LOCATION) + ": an earlier query has not ended");
        return {};
    }
    const auto& services = Korvel::Common::Platform::Current();
    auto query = std::make_shared<Query>();
    try {
        std::thread([query, service = services.locationService, sleeper = services.sleeper] {
            GeoLocationPoint point;
            bool failed = false;
            try {
                point = GetLocationAsync(service, sleeper);
            } catch (...) {
                failed = true;
            }
            std::lock_guard lock(query->mutex);
            query->point = point;
            query->failed = failed;
            query->done = true;
            workerRunning = false;
            query->finished.NotifyAll();
        }).detach();
    } catch (...) {
        workerRunning = false;
        throw;
    }
    std::unique_lock lock(query->mutex);
    if (!query->finished.WaitFor(lock, _bound, [&] { return query->done; })) {
        KLOG_ERR(NO_LOCATION);
        KLOG_DBG("possible memory leak");
        return {};
    }
    if (query->failed) {
        KLOG_ERR(std::string(NO_LOCATION) + " unknown ex");
        return {};
    }
    return query->point;
}

}  // namespace Korvel::Tabulo
