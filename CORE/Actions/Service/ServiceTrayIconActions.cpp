#include "CORE/Actions/Service/ServiceTrayIconActions.h"

#include "Base/Common/Entities/TrayIconInfo.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/TextArchive.h"
#include "CORE/Actions/Service/ServiceActions.h"

#include <boost/format.hpp>

namespace Korvel::CORE {

namespace {

/// The text of a parameter that holds narrow (UTF-8) or wide text; none for another kind.
std::optional<std::string> TrayText(const Common::ActionParameters& parameters, const std::string& name) {
    const auto found = parameters.GetMap().find(name);
    if (found == parameters.GetMap().end()) return std::nullopt;
    if (const auto* narrow = boost::get<std::string>(&found->second)) return *narrow;
    if (const auto* wide = boost::get<wxString>(&found->second)) return wide->utf8_string();
    return std::nullopt;
}

}  // namespace

ServiceTrayIconActions::ServiceTrayIconActions(std::weak_ptr<Common::ModuleDependencies> dependencies, ActionMap& map,
                                               std::weak_ptr<ICoreCommunicationSystem> communicationSystem,
                                               const ActionMapper& mapper,
                                               std::weak_ptr<IConfigurationManager> configurationManager)
    : CoreActionsBase(std::move(dependencies), nullptr, mapper, std::move(configurationManager)),
      _serviceCommunication(std::move(communicationSystem)) {
    CreateActionRunner(map, TRAY_ICON_STATUS, &ServiceTrayIconActions::OnUpdateTrayIconStatus, this);
}

ServiceTrayIconActions::~ServiceTrayIconActions() {
    KLOG_ENTER();
    try {
        OnStopTrayIcon();
    } catch (const std::exception&) {
        KLOG_ERR("Cannot send stop tray icon message");
    }
    KLOG_EXIT();
}

Common::ActionResponse ServiceTrayIconActions::OnUpdateTrayIconStatus(Common::ActionParameters& parameters) {
    KLOG_DBG(">>");
    if (const auto message = BuildTrayMessageRequest(parameters))
        BroadcastIpc(*message);
    else
        KLOG_ERR("IPC Message couldn't be created");
    KLOG_DBG("<<");
    return Common::ActionResponse();
}

std::optional<Common::IPCMessage> ServiceTrayIconActions::BuildTrayMessageRequest(
    Common::ActionParameters& parameters) const {
    KLOG_ENTER();
    const auto text = TrayText(parameters, PARAMETER_MESSAGE);
    if (!text) {
        KLOG_ERR("PARAMETER_NAME ( message ) does not exists on action parameters");
        return std::nullopt;
    }
    if (text->size() > MAX_MESSAGE_LENGTH) {
        KLOG_ERR("IPC Message is too long");
        return std::nullopt;
    }
    Common::IPCMessage message;
    message.productCode = AGENT;
    message.actionCode = TRAY_ICON_STATUS;
    message.paramName = PARAMETER_MESSAGE;
    message.paramValue = *text;
    KLOG_EXIT();
    return message;
}

void ServiceTrayIconActions::OnStopTrayIcon() {
    KLOG_ENTER();
    Common::TrayIconInfo hide;
    hide.type = GetModuleName(AGENT);
    hide.firstIcon = ServiceActions::CORE_ICON;
    hide.secondIcon = ServiceActions::CORE_ICON;
    Common::ActionParameters parameters;
    parameters.Set<std::string>(PARAMETER_MESSAGE, Common::Serialize(hide));
    OnUpdateTrayIconStatus(parameters);
    Common::Platform::Sleeper().SleepFor(WAIT_IPC_HIDE_TRAYICON);
    KLOG_EXIT();
}

}  // namespace Korvel::CORE
