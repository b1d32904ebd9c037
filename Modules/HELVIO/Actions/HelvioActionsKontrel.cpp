// The workstation agent's settings request and reload of HelvioActions.
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/HELVIO/Actions/HelvioActions.h"
#include "Modules/HELVIO/DataAccess/HelvioDataSourceV2.h"
#include "Modules/HELVIO/KONTREL/InstallKontrelAgent.h"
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
        std::istringstream input(response.message.utf8_string());
        boost::property_tree::read_json(input, tree);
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
