#include "Modules/TABULO/Inventory/GeoLocation.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <chrono>
#include <optional>

namespace Korvel::Tabulo {

GeoLocation::GeoLocation(std::shared_ptr<Korvel::Common::Platform::ILocationService> service,
                         std::shared_ptr<Korvel::Common::Platform::ISleeper> sleeper)
    : _service(std::move(service)), _sleeper(std::move(sleeper)) {}

GeoLocationPoint GeoLocation::GetLocation() {
    GeoLocationPoint point;
    if (!_service->Enabled()) {
        KLOG_ERR("Location Services of this device are disabled");
        return point;
    }
    struct StopOnExit {
        Korvel::Common::Platform::ILocationService& service;
        ~StopOnExit() { service.StopUpdates(); }
    };
    _service->StartUpdates();
    const StopOnExit stop{*_service};
    std::optional<Korvel::Common::Platform::LocationFix> fix = _service->Latest();
    for (int reads = 0; !fix && reads < MORE_READS; ++reads) {
        _sleeper->SleepFor(std::chrono::seconds(1));
        fix = _service->Latest();
    }
    if (!fix) {
        KLOG_WRN("The agent can't find the location of this device.");
        KLOG_WRN("Please check if your device has at least the WiFi on and the permissions are set correctly");
        return point;
    }
    point.longitude = fix->longitude;
    point.latitude = fix->latitude;
    point.height = fix->altitude;
    point.acceleration = fix->speed;
    return point;
}

}  // namespace Korvel::Tabulo
