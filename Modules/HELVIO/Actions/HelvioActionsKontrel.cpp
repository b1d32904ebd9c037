// The workstation agent's settings request and reload of HelvioActions.
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/HELVIO/Actions/HelvioActions.h"
#include "Modules/HELVIO/DataAccess/HelvioDataSourceV2.h"
#include "Modules/HELVIO/KONTREL/InstallKontrelAgent.h"
#include "Modules/HELVIO/KONTREL/KontrelAgentConfiguration.h"
#include "Modules/HELVIO/KONTREL/KontrelInstallationCleaner.h"
#include "Modules/HELVIO/KONTREL/KontrelReloader.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>

#include <sstream>

namespace Korvel::Helvio {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;

namespace {

constexpr std::chrono::seconds INVENTORY_WAIT{300};
constexpr std::chrono::seconds INSTALL_DELAY{5};
constexpr std::chrono::minutes MESSAGING_DELAY{2};
constexpr std::chrono::seconds BOOT_TIMEOUT{5};
constexpr std::chrono::minutes INSTALL_BUSY_DELAY{10};
constexpr std::chrono::minutes NO_URL_DELAY{15};
constexpr std::chrono::minutes LOCAL_PORT_DELAY{1};

}  // namespace

ActionResponse HelvioActions::GetProcessMessageInfo(ActionParameters& parameters) {
    KLOG_ENTER();
    if (Korvel::Common::V2::DataBase::GetDataTable("TABULO_INVENTORY") == 0) {
        KLOG_INF(
            "No previous TABULO inventory execution time found, so the KONTREL information will be queried "
            "shortly");
        RunOneShotAction(KONTREL_SETTINGS_ACTION, INVENTORY_WAIT, &parameters);
        return ActionResponse();
    }
    const auto communication = _communicationSystem.lock();
    if (!communication) return ActionResponse();
    Korvel::Common::ProcessMessageRequest request;
    request.actionCode = KONTREL_SETTINGS_ACTION;
    request.applicationCode = HELVIO;
    request.guid = AgentGuid();
    Korvel::Common::ProcessMessageResponse response;
    if (!communication->SendProcessMessage(request, response) || response.result != 0 || response.message.empty())
        return ActionResponse();
    boost::property_tree::ptree tree;
    try {
        Korvel::Common::NestingLimit::ReadJson(response.message.utf8_string(), tree);
    } catch (const boost::property_tree::json_parser_error&) {
        tree.clear();
    }
    if (tree.empty()) {
        KLOG_ERR("It is not possible read response");
        return ActionResponse();
    }
    const bool enabled = tree.get<bool>("isEnabled", false);
    const auto url = tree.get<std::string>("downloadUrl", "");
    KLOG_DBG(boost::format("The information to save is: downloadUrl:%1%, isEnabledKontrel:%2%") % url % enabled);
    if (url.empty() || !HelvioDataSourceV2::SetKontrelDataValue(url, enabled)) {
        KLOG_ERR("It is not possible to save Kontrel information");
        return ActionResponse();
    }
    KLOG_INF("Kontrel information saved correctly in database");
    RunOneShotAction(KONTREL_INSTALL_ACTION, INSTALL_DELAY, nullptr);
    return ActionResponse();
}

ActionResponse HelvioActions::OnInstallAgentKontrel(ActionParameters& parameters) {
    KLOG_ENTER();
    std::unique_lock install(_installMutex, std::try_to_lock);
    if (!install.owns_lock()) {
        ScheduleOneShotAction(KONTREL_INSTALL_ACTION, INSTALL_BUSY_DELAY);
        KLOG_WRN("Rescheduling KONTREL agent download");
        return ActionResponse();
    }
    KLOG_INF("About to try to install KONTREL Agent");
    if (_moduleDependencies.expired()) {
        KLOG_ERR("Bad memory dependencies KONTREL Agent won't be download ");
        return ActionResponse();
    }
    const auto settings = HelvioDataSourceV2::GetKontrelDataValue();
    if (!settings) return ActionResponse();
    if (!_communications || settings->downloadUrl.empty()) {
        KLOG_ERR("KONTREL Agent won't be downloaded URL is empty, try in 15 minutes ");
        ScheduleOneShotAction(KONTREL_SETTINGS_ACTION, NO_URL_DELAY);
        return ActionResponse();
    }
    const auto communication = _communicationSystem.lock();
    if (!communication) {
        KLOG_ERR("Bad memory communication KONTREL Agent won't be download ");
        return ActionResponse();
    }
    KontrelInstallationCleaner().Clean();
    const bool installed = KontrelAgentConfiguration::ConfigureKontrelAgent(*_communications, communication);
    KLOG_INF(boost::format("Kontrel agent installation result: %1%") % (installed ? 1 : 0));
    if (installed) RunOneShotAction(KONTREL_LOCAL_PORT_ACTION, LOCAL_PORT_DELAY, nullptr);
    if (!settings->enabled) {
        KLOG_WRN("Cannot take remote control on macOS because KONTREL Agent is not enabled.");
        return ActionResponse();
    }
    KLOG_INF("Remote control by KONTREL is enabled");
    const bool connected = communication->IsConnectedToMessaging();
    if (installed && connected) {
        KLOG_INF("Scheduling KONTREL messaging configuration");
        RunOneShotAction(KONTREL_MESSAGING_ACTION, MESSAGING_DELAY, &parameters);
    } else {
        KLOG_WRN(boost::format("KONTREL messaging wont be configured. Was Installer: %1% and MessagingConnected %2%") %
                 (installed ? 1 : 0) % (connected ? 1 : 0));
    }
    return ActionResponse();
}

ActionResponse HelvioActions::OnRestartKontrelAgent(ActionParameters& parameters) {
    KLOG_ENTER();
    if (!HelvioDataSourceV2::GetKontrelDataValue()) {
        KLOG_INF("the remote control be KONTREL is not enable");
        return ActionResponse();
    }
    if (!_communications) {
        KLOG_ERR("_communications is not initializated");
        return ActionResponse();
    }
    const std::string url = (boost::format("%1%/Dexmon") % InstallKontrelAgent(*_communications).GetUrl()).str();
    KontrelReloader reloader;
    reloader.Reconfigure(url);
    if (!reloader.WaitAgentBoot(_portConfigurator.GetCurrentPort(), BOOT_TIMEOUT))
        KLOG_WRN("Unable to set new KONTREL agent port. Using default port (5050)");
    KLOG_INF("Scheduling KONTREL messaging configuration");
    RunOneShotAction(KONTREL_MESSAGING_ACTION, MESSAGING_DELAY, &parameters);
    return ActionResponse();
}

}  // namespace Korvel::Helvio
