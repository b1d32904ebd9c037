#include "Base/Common/ModuleSystem/ActionPerformerBase.h"

#include "Base/Common/ActionSystem/Schedule.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/SendLogsTaskResult.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"

#include <boost/format.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>
#include <stdexcept>

namespace Korvel::Common {

ActionPerformerBase::ActionPerformerBase(const ProductCodes& productCode, const ActionMapper& mapper,
                                         std::weak_ptr<ModuleDependencies> dependencies)
    : _productCode(productCode), _actionMapper(mapper), _moduleDependencies(std::move(dependencies)) {
    const std::shared_ptr<ModuleDependencies> locked(_moduleDependencies);
    _codeMode = locked->codeMode;
    _actionSystem = locked->actionSystem;
    _dataBase = locked->database;
    _coreModule = locked->coreModule;
    _communicationSystem = locked->communicationSystem;
    _moduleName = GetModuleName(static_cast<unsigned>(_productCode));
    _identificationSystem = locked->identificationSystem;
}

ActionPerformerBase::~ActionPerformerBase() { KLOG_DBG("!"); }

ActionTimePoint ActionPerformerBase::Now() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(Platform::Clock().Now());
}

ModuleAction ActionPerformerBase::GetAction(unsigned int actionCode, const ActionParameters& parameters,
                                            const ActionMap& map) {
    KLOG_ENTER();
    ModuleAction action(parameters);
    action.SetActionCode(actionCode);
    const auto found = map.find(actionCode);
    if (found == map.end() || !found->second) {
        KLOG_DET(boost::format("ActionCode =%1% is not registered in %2%") % actionCode % _moduleName);
    } else {
        action.SetFunction([handler = found->second, copy = parameters]() mutable { return handler(copy); });
    }
    KLOG_EXIT();
    return action;
}

ActionResponse ActionPerformerBase::DefaultModuleAction(ActionParameters& /*parameters*/) {
    KLOG_ENTER();
    KLOG_WRN("this action was not registered in any mapper please check");
    ActionResponse response;
    response.SetActionId(0);
    response.SetMessage(std::string("Not implemented"));
    KLOG_EXIT();
    return response;
}

void ActionPerformerBase::RunOneShotAction(unsigned int actionCode, const std::chrono::seconds& delay,
                                           ActionParameters* parameters) {
    KLOG_ENTER();
    if (delay.count() < 0) throw std::invalid_argument("RunOneShotAction: negative delay");
    ActionParameters empty;
    ActionParameters& set = parameters ? *parameters : empty;
    const std::shared_ptr<IActionSystem> actionSystem(_actionSystem);
    if (delay < SCHEDULED_DELAY_THRESHOLD) {
        set.Set<std::uint32_t>(PARAMETER_ACTION_CODE_DELAY, static_cast<std::uint32_t>(delay.count()));
        set.Set<std::uint32_t>(PARAMETER_ACTION_CODE, actionCode);
        ModuleAction action(set);
        action.SetFunction([this, copy = set]() mutable { return RunOneShotActionDelayed(copy); });
        actionSystem->RunActionAsync(action);
    } else {
        const ModuleAction action = _actionMapper(actionCode, set);
        actionSystem->AddScheduledAction(Schedule(action, Now() + delay, 0, 0));
    }
    KLOG_EXIT();
}

ActionResponse ActionPerformerBase::RunOneShotActionDelayed(ActionParameters& parameters) {
    KLOG_ENTER();
    const std::shared_ptr<IActionSystem> actionSystem(_actionSystem);
    if (parameters.Exist(PARAMETER_ACTION_CODE_DELAY)) {
        Platform::Sleeper().SleepFor(std::chrono::seconds(parameters.Get<std::uint32_t>(PARAMETER_ACTION_CODE_DELAY)));
    }
    if (parameters.Exist(PARAMETER_ACTION_CODE)) {
        actionSystem->RunActionAsync(_actionMapper(parameters.Get<std::uint32_t>(PARAMETER_ACTION_CODE), parameters));
    } else {
        KLOG_ERR("This Action has not been registered in any mapper.");
    }
    KLOG_EXIT();
    return ActionResponse();
}

void ActionPerformerBase::BroadcastAction(unsigned int actionCode, ActionParameters& parameters,
                                          const std::chrono::seconds& delay) {
    KLOG_ENTER();
    ActionParameters copy(parameters);
    copy.Set<std::uint32_t>(PARAMETER_BROADCAST_ACTION_CODE, actionCode);
    const std::shared_ptr<IActionSystem> actionSystem(_actionSystem);
    if (delay.count() > 0 && delay < SCHEDULED_DELAY_THRESHOLD) {
        copy.Set<std::uint32_t>(PARAMETER_ACTION_CODE_DELAY, static_cast<std::uint32_t>(delay.count()));
        ModuleAction action(copy);
        action.SetFunction([this, delayed = copy]() mutable { return BroadcastActionDelayed(delayed); });
        actionSystem->RunActionAsync(action);
    } else {
        actionSystem->RunActionAsync(_actionMapper(BROADCAST_ACTION, copy));
    }
    KLOG_EXIT();
}

ActionResponse ActionPerformerBase::BroadcastActionDelayed(ActionParameters& parameters) {
    KLOG_ENTER();
    if (parameters.Exist(PARAMETER_ACTION_CODE_DELAY)) {
        Platform::Sleeper().SleepFor(std::chrono::seconds(parameters.Get<std::uint32_t>(PARAMETER_ACTION_CODE_DELAY)));
    }
    const ModuleAction action = _actionMapper(BROADCAST_ACTION, parameters);
    const std::shared_ptr<IActionSystem> actionSystem(_actionSystem);
    actionSystem->RunActionAsync(action);
    KLOG_EXIT();
    return ActionResponse();
}

void ActionPerformerBase::BroadcastIpc(const IPCMessage& message) {
    KLOG_ENTER();
    const std::shared_ptr<ICommunicationIPC> ipc = std::shared_ptr<ICommunicationSystem>(_communicationSystem);
    for (const auto& [sessionId, session] : ipc->GetUsersList()) {
        ipc->IPCSendMessage(message, sessionId);
    }
    KLOG_EXIT();
}

void ActionPerformerBase::RiseNewFileOnOutbox() {
    KLOG_ENTER();
    const std::shared_ptr<IModule> coreModule(_coreModule);
    const ModuleAction action = coreModule->GetAction(SEND_FILES_ACTION, ActionParameters());
    const std::shared_ptr<IActionSystem> actionSystem(_actionSystem);
    actionSystem->RunActionAsync(action);
    KLOG_EXIT();
}

void ActionPerformerBase::SendStatusForProgrammedTask(ActionParameters& parameters,
                                                      const TaskResponseInfo::ResponseStatusTypes& status,
                                                      const char* message) {
    KLOG_ENTER();
    if (!parameters.Exist(COMMON_PARAMETER_REQUEST_ID)) {
        KLOG_DBG("id doesn't exist");
        return;
    }
    TaskResponseInfo info(parameters.Get<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID), status, wxString());
    if (message) info.message = WxStringFromStdString(message);
    else KLOG_DET("There is not message to send");
    const std::shared_ptr<ICommunicationSystem> communication(_communicationSystem);
    std::ostringstream text;
    text << info;
    ProcessMessageRequest request;
    request.actionCode = 2;
    request.applicationCode = static_cast<std::uint32_t>(_productCode);
    request.message = WxStringFromStdString(text.str());
    communication->SendAsyncProcessMessage(request);
    KLOG_EXIT();
}

void ActionPerformerBase::SendTaskStatusMessage(ActionParameters& parameters,
                                                const TaskResponseInfo::ResponseStatusTypes& status,
                                                const char* message) {
    KLOG_ENTER();
    if (!parameters.Exist(COMMON_PARAMETER_REQUEST_ID)) {
        KLOG_DBG("id doesn't exist");
        return;
    }
    std::string requestText;
    if (parameters.Exist(PARAMETER_REQUEST_ID)) {
        const wxString requestId = parameters.Get<wxString>(PARAMETER_REQUEST_ID);
        requestText = requestId.utf8_string();
    }
    SendLogsTaskResult result;
    result.taskId = parameters.Get<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID);
    result.status = static_cast<std::uint32_t>(status);
    result.response = message ? message : "";
    result.requestId = requestText;
    const std::shared_ptr<ICommunicationSystem> communication(_communicationSystem);
    std::ostringstream text;
    text << result;
    ProcessMessageRequest request;
    request.actionCode = 4;
    request.applicationCode = 0;
    request.message = WxStringFromStdString(text.str());
    communication->SendAsyncProcessMessage(request);
    KLOG_EXIT();
}

boost::property_tree::ptree ActionPerformerBase::BuildPtree(const ActionParameters& parameters) const {
    boost::property_tree::ptree tree;
    for (const auto& [name, value] : parameters.GetMap()) {
        tree.put(boost::property_tree::ptree::path_type(name, '.'), VariantPropertyToString(value));
    }
    return tree;
}

}  // namespace Korvel::Common
