// The workstation agent's enrolment and messaging configuration of HelvioActions.
#include "Base/Common/Communication/CommunicationLoader.h"
#include "Base/Common/Communication/EnrollmentManager.h"
#include "Base/Common/Mac/VerifyAgent.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/HELVIO/Actions/HelvioActions.h"
#include "Modules/HELVIO/DataAccess/HelvioDataSourceV2.h"
#include "Modules/HELVIO/KONTREL/KontrelConfigSync.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/format.hpp>

#include <nlohmann/json.hpp>

namespace Korvel::Helvio {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;

namespace {

constexpr std::int32_t RETRY_STEP_MINUTES = 10;
constexpr std::int32_t LAST_RETRY_MINUTES = 40;

}  // namespace

std::string HelvioActions::BuildEnrollmentUrl(const std::string& url) {
    std::string text = url.substr(0, url.find_first_of("?#"));
    const auto scheme = text.find("://");
    const auto start = scheme == std::string::npos ? 0 : scheme + 3;
    const auto first = text.find('/', start);
    if (first == std::string::npos) return text;
    const auto second = text.find('/', first + 1);
    if (second == std::string::npos) return text;
    return text.substr(0, second);
}

void HelvioActions::ScheduleKontrelMessagingRetry(ActionParameters& parameters) {
    const auto current = Korvel::Common::CommunicationLoader::GetInstance()->GetCurrentInfo();
    if (boost::to_lower_copy(current.serverAddressInUse).find("conserver") == std::string::npos) {
        KLOG_DBG(boost::format("KONTREL messaging retry skipped because current node is not conserver: %1%") %
                 current.serverAddressInUse);
        return;
    }
    std::int32_t minutes = RETRY_STEP_MINUTES;
    const auto& map = parameters.GetMap();
    if (const auto found = map.find(MESSAGING_RETRY_PARAMETER);
        found != map.end() && found->second.which() == Korvel::Common::ActionSystemTypes::Int)
        minutes = boost::get<std::int32_t>(found->second) + RETRY_STEP_MINUTES;
    parameters.Set<std::int32_t>(MESSAGING_RETRY_PARAMETER, minutes);
    if (minutes > LAST_RETRY_MINUTES) {
        KLOG_WRN("There is not possible to get information about remoteMesaging, the next try will scheduled");
        return;
    }
    KLOG_INF(boost::format("About to retry KONTREL messaging configuration in %1% minutes") % minutes);
    RunOneShotAction(KONTREL_MESSAGING_ACTION, std::chrono::minutes(minutes), &parameters);
}

ActionResponse HelvioActions::OnUpdateKontrelAgent(ActionParameters& parameters) {
    KLOG_ENTER();
    std::unique_lock messaging(_messagingMutex, std::try_to_lock);
    if (!messaging.owns_lock()) {
        KLOG_INF("OnUpdateKontrelAgent in progress");
        return ActionResponse();
    }
    const Korvel::Common::EnrollmentManager enrollment;
    const auto settings = HelvioDataSourceV2::GetKontrelDataValue();
    if (!settings || settings->downloadUrl.empty()) {
        KLOG_WRN("KONTREL enrollment URL is empty. Rescheduling KONTREL messaging configuration");
        ScheduleKontrelMessagingRetry(parameters);
        return ActionResponse();
    }
    const std::string enrollUrl = BuildEnrollmentUrl(settings->downloadUrl);
    KLOG_INF(boost::format("About to configure kontrel messaging with url: %1%") % enrollUrl);
    if (!Korvel::Common::VerifyAgent().Verify()) {
        KLOG_WRN("The KONTREL Agent is not installed in this machine");
        return ActionResponse();
    }
    if (!_moduleDependencies.expired()) {
        std::lock_guard lock(_configurationMutex);
        if (_helvioConfiguration) _portConfigurator.Configure(_helvioConfiguration->portKontrel);
    }
    const KontrelConfigSync sync(_portConfigurator.GetCurrentPort());
    bool retry = false;
    if (!_remoteMessaging) {
        const auto response = enrollment.Enroll(enrollUrl, AgentGuid(), "KONTREL");
        if (!response) {
            KLOG_WRN("The enrollment response is empty");
            retry = true;
        } else {
            KLOG_INF(boost::format("Response for enrollment KONTREL from node: %1%: %2%") % enrollUrl %
                     response->status);
            if (response->status != 200) {
                if (Korvel::Common::EnrollmentManager::CheckIfMessagingIsNotConfigured(*response)) {
                    KLOG_INF("Messaging is not configured. Starting KONTREL websocket client");
                    sync.ClearConfiguration();
                } else {
                    retry = true;
                }
            } else if (response->body.empty()) {
                KLOG_WRN("The body is empty..");
                retry = true;
            } else {
                // A body that is not JSON ends the action (the action system logs it).
                _remoteMessaging =
                    Korvel::Common::RemoteMessagingInfo::Deserialize(nlohmann::json::parse(response->body));
            }
        }
    }
    if (_remoteMessaging) {
        if (sync.ValidateKontrelConfiguration(*_remoteMessaging)) {
            KLOG_INF("KONTREL messaging configuration was sent successfully");
            _remoteMessaging.reset();
        } else {
            retry = true;
        }
    }
    if (retry) ScheduleKontrelMessagingRetry(parameters);
    return ActionResponse();
}

ActionResponse HelvioActions::OnClearKontrelSettings(ActionParameters& /*parameters*/) {
    if (!Korvel::Common::VerifyAgent().Verify()) return ActionResponse();
    KLOG_INF("About to clear KONTREL Messaging configuration");
    {
        std::lock_guard port(_portMutex);
        std::lock_guard lock(_configurationMutex);
        if (_helvioConfiguration) _portConfigurator.Configure(_helvioConfiguration->portKontrel);
    }
    KontrelConfigSync(_portConfigurator.GetCurrentPort()).ClearConfiguration();
    return ActionResponse();
}

}  // namespace Korvel::Helvio
