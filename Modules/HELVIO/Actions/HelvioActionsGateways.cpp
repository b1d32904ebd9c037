// The gateway refresh and the loopback configuration client of HelvioActions.
#include "Base/Common/Configurations/HelvioConfigurationClient.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/HELVIO/Actions/Gateways.h"
#include "Modules/HELVIO/Actions/HelvioActions.h"
#include "Modules/HELVIO/DataAccess/HelvioDataSourceV2.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>

#include <charconv>

namespace Korvel::Helvio {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::RemoteFileStatus;

void HelvioActions::RetryGateways(const char* retryText) {
    if (_gatewayRetries >= MAX_GATEWAY_RETRIES) {
        KLOG_WRN("Gateways list was not updated.");
        _gatewayRetries = 0;
        return;
    }
    ++_gatewayRetries;
    KLOG_INF(retryText);
    ScheduleOneShotAction(GATEWAYS_ACTION, GATEWAY_RETRY_DELAY);
}

ActionResponse HelvioActions::OnGetGateways(ActionParameters& /*parameters*/) {
    KLOG_ENTER();
    if (const auto kontrel = HelvioDataSourceV2::GetKontrelDataValue(); kontrel && kontrel->enabled) {
        KLOG_WRN("It is not possible get the list of gateways because KONTREL is enabled");
        return ActionResponse();
    }
    std::unique_lock install(_installMutex, std::try_to_lock);
    if (!install.owns_lock()) {
        KLOG_WRN("Reprograming list of gateways");
        ScheduleOneShotAction(GATEWAYS_ACTION, GATEWAY_RETRY_DELAY);
        return ActionResponse();
    }
    const Gateways gateways(_communicationSystem);
    const auto status = gateways.UpdateRequired();
    const bool needed = status == RemoteFileStatus::NewVersionOnServer ||
                        (status == RemoteFileStatus::UpToDate && HelvioDataSourceV2::LoadGateways().empty());
    if (needed) {
        if (gateways.Update()) {
            KLOG_INF("Gateways list was updated succesfully");
            _gatewayRetries = 0;
        } else {
            RetryGateways("Gateways list was not updated. Re trying in 5 minutes");
        }
        return ActionResponse();
    }
    switch (status) {
        case RemoteFileStatus::UpdatingOnServer:
            RetryGateways("Gateways list is not ready. Re trying in 5 minutes");
            return ActionResponse();
        case RemoteFileStatus::UpToDate:
            KLOG_INF("Gateways list is up to date");
            break;
        case RemoteFileStatus::NotFoundOnServer:
            KLOG_INF("Gateways list is not configured on server");
            break;
        default:
            KLOG_WRN(boost::format("Error on file information status %1%") % static_cast<int>(status));
            break;
    }
    _gatewayRetries = 0;
    return ActionResponse();
}

ActionResponse HelvioActions::OnStartHelvioConfigurationClient(ActionParameters& /*parameters*/) {
    KLOG_ENTER();
    const auto value = HelvioDataSourceV2::GetDataValue(HTTP_PORT_NAME);
    if (!value) {
        // One attempt is counted before it is made, so two chains never exceed the bound together.
        if (_portRetries.fetch_add(1) < MAX_PORT_RETRIES) {
            KLOG_DBG("No Port on Database. Trying again");
            RunOneShotAction(CONFIGURATION_CLIENT_ACTION, CONFIGURATION_CLIENT_DELAY, nullptr);
        } else {
            _portRetries = MAX_PORT_RETRIES;
        }
        return ActionResponse();
    }
    const std::string text = boost::trim_copy(*value);
    std::uint16_t port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        KLOG_WRN("HELVIO Port is corrupted on database. using default port");
        port = DEFAULT_CONFIGURATION_PORT;
    }
    const auto client = Korvel::Common::Configurations::HelvioConfigurationClient::GetInstance();
    client->StartClient(port);
    client->UpdateHelvioConfigurations();
    KLOG_INF("Profile was sent to HELVIO");
    return ActionResponse();
}

}  // namespace Korvel::Helvio
