#include "Base/Common/ModuleSystem/ActionPerformerBase.h"

#include "Base/Common/ActionSystem/Schedule.h"
#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/Entities/Configuration/ScheduleInfo.h"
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
#include <type_traits>

namespace Korvel::Common {

namespace {

/// Runs the attempt until it succeeds, at most PERIODIC_ATTEMPTS times, sleeping the attempt
/// number times 333 ms after each failure; then logs the give-up line and rethrows.
template <typename Attempt>
auto Retry(const char* giveUp, Attempt&& attempt) -> decltype(attempt()) {
    for (int number = 0;; ++number) {
        try {
            if constexpr (std::is_void_v<decltype(attempt())>) {
                attempt();
                if (number >= 2) KLOG_DBG(boost::format("Try [%1%]: Success") % number);
                return;
            } else {
                auto result = attempt();
                if (number >= 2) KLOG_DBG(boost::format("Try [%1%]: Success") % number);
                return result;
            }
        } catch (const std::exception& error) {
            KLOG_DBG(boost::format("Try [%1%]") % number);
            KLOG_DET(boost::format("Unable execute query: %1%") % error.what());
            Platform::Sleeper().SleepFor(ActionPerformerBase::PERIODIC_RETRY_STEP * number);
            if (number + 1 >= ActionPerformerBase::PERIODIC_ATTEMPTS) {
                KLOG_ERR(boost::format(giveUp) % error.what());
                throw;
            }
        }
    }
}

/// Whether the parameters name the server task; logs the miss under the caller's name.
bool HasTaskId(ActionParameters& parameters, const char* caller) {
    if (parameters.Exist(COMMON_PARAMETER_REQUEST_ID)) return true;
    if (Logger::IsEnabled(Logger::DBG)) Logger::Write(Logger::DBG, "id doesn't exist", __FILE__, __LINE__, caller);
    return false;
}

/// Sends the record's text form to the server as a process message.
template <typename Record>
void SendProcessMessage(const std::weak_ptr<ICommunicationSystem>& target, std::uint32_t actionCode,
                        std::uint32_t applicationCode, const Record& record) {
    const std::shared_ptr<ICommunicationSystem> communication(target);
    std::ostringstream text;
    text << record;
    ProcessMessageRequest request;
    request.actionCode = actionCode;
    request.applicationCode = applicationCode;
    request.message = WxStringFromStdString(text.str());
    communication->SendAsyncProcessMessage(request);
}

}  // namespace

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
        // The delay is kept by the action system's scheduler, not slept on a worker: the workers are
        // shared by every module.
        if (delay.count() == 0)
            actionSystem->RunActionAsync(action);
        else
            actionSystem->RunActionAsyncAfter(action, delay);
    } else {
        const ModuleAction action = _actionMapper(actionCode, set);
        actionSystem->AddScheduledAction(Schedule(action, Now() + delay, 0, 0));
    }
    KLOG_EXIT();
}

ActionResponse ActionPerformerBase::RunOneShotActionDelayed(ActionParameters& parameters) {
    KLOG_ENTER();
    const std::shared_ptr<IActionSystem> actionSystem(_actionSystem);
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
        actionSystem->RunActionAsyncAfter(action, delay);
    } else {
        actionSystem->RunActionAsync(_actionMapper(BROADCAST_ACTION, copy));
    }
    KLOG_EXIT();
}

ActionResponse ActionPerformerBase::BroadcastActionDelayed(ActionParameters& parameters) {
    KLOG_ENTER();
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

std::string ActionPerformerBase::ScheduleKey(unsigned int actionCode, const std::string& suffix) const {
    return _moduleName + "_ACTIONCODE_" + std::to_string(actionCode) + suffix;
}

Schedule ActionPerformerBase::MapSchedule(unsigned int actionCode, ActionTimePoint nextExecution,
                                          std::int64_t periodSeconds) const {
    ModuleAction action = _actionMapper(actionCode, ActionParameters());
    action.SetActionCode(actionCode);
    return Schedule(action, nextExecution, 0, periodSeconds);
}

void ActionPerformerBase::CreatePeriodicAction(unsigned int actionCode, AgentData& data,
                                               const std::chrono::seconds& period,
                                               const std::chrono::seconds& firstDelay) {
    KLOG_ENTER();
    CreatePeriodicAction("", MapSchedule(actionCode, Now() + firstDelay, period.count()), data);
    KLOG_EXIT();
}

void ActionPerformerBase::CreatePeriodicAction(unsigned int actionCode, const ScheduleInfo& scheduleInfo,
                                               AgentData& data) {
    KLOG_ENTER();
    const std::string key = ScheduleKey(actionCode);
    if (data.GetOptionalInt64(key)) {
        KLOG_WRN(boost::format("Unable to create requested action %1%, it was already created") % key);
        return;
    }
    CreatePeriodicAction("", MapSchedule(actionCode, scheduleInfo.startTime, scheduleInfo.period.count()), data);
    KLOG_EXIT();
}

std::uint32_t ActionPerformerBase::CreatePeriodicAction(const std::string& suffix, const Schedule& schedule,
                                                        AgentData& data) {
    KLOG_ENTER();
    const std::string key = ScheduleKey(schedule.GetActionCode(), suffix);
    if (data.GetOptionalInt64(key)) {
        KLOG_DBG(boost::format("Action %1% already created") % key);
        return 0;
    }
    const std::uint32_t id = Retry("Unable to create scheduler action: %1%", [&]() -> std::uint32_t {
        const std::shared_ptr<IActionSystem> actionSystem(_actionSystem);
        const std::uint32_t added = actionSystem->AddScheduledAction(schedule);
        if (added == 0) {
            // Storing 0 would block this schedule for good; without a key the next start tries again.
            KLOG_ERR(boost::format("%1% was refused by the action system, not stored") % key);
            return 0;
        }
        if (!data.SetInt64(key, added)) KLOG_ERR(boost::format("Unable to store %1% = %2%") % key % added);
        KLOG_INF(boost::format("%1% = SchedulerId = %2% was created successfully") % key % added);
        return added;
    });
    KLOG_EXIT();
    return id;
}

void ActionPerformerBase::ReplacePeriodicAction(unsigned int actionCode, AgentData& data,
                                                const std::chrono::seconds& period,
                                                const std::chrono::seconds& firstDelay) {
    KLOG_ENTER();
    Retry("Unable to delete scheduler: %1%", [&] {
        const std::string key = ScheduleKey(actionCode);
        const std::optional<std::int64_t> stored = data.GetOptionalInt64(key);
        const std::shared_ptr<IActionSystem> actionSystem(_actionSystem);
        if (stored) {
            KLOG_DBG(boost::format("%1% = %2% deleted") % key % *stored);
            actionSystem->DeleteScheduledAction(static_cast<unsigned int>(*stored));
        } else {
            KLOG_DBG(boost::format("%1% doesn't exist in DB") % key);
        }
        const std::uint32_t added =
            actionSystem->AddScheduledAction(MapSchedule(actionCode, Now() + firstDelay, period.count()));
        if (added == 0) {
            KLOG_ERR(boost::format("%1% was refused by the action system, not stored") % key);
            if (stored) data.DeleteRegistry(key);
            return;
        }
        if (!data.SetInt64(key, added)) KLOG_ERR(boost::format("Unable to store %1% = %2%") % key % added);
    });
    KLOG_EXIT();
}

void ActionPerformerBase::ReplacePeriodicAction(unsigned int actionCode, AgentData& data,
                                                const ScheduleInfo* scheduleInfo) {
    KLOG_ENTER();
    const std::string key = ScheduleKey(actionCode);
    if (!scheduleInfo) {
        KLOG_DBG(boost::format("Cannot create %1%, scheduleInfo is null") % key);
        return;
    }
    const std::optional<std::int64_t> stored = data.GetOptionalInt64(key);
    const std::shared_ptr<IActionSystem> actionSystem(_actionSystem);
    if (stored) {
        Retry("Unable to delete scheduler: %1%", [&] {
            KLOG_DBG(boost::format("%1% = %2% deleted") % key % *stored);
            actionSystem->DeleteScheduledAction(static_cast<unsigned int>(*stored));
            data.DeleteRegistry(key);
            KLOG_DBG(boost::format("%1% deleted") % key);
        });
    } else {
        KLOG_DBG(boost::format("%1% doesn't exist in DB") % key);
    }
    CreatePeriodicAction(actionCode, *scheduleInfo, data);
    KLOG_EXIT();
}

void ActionPerformerBase::DeleteAction(unsigned int actionCode, AgentData& data) {
    KLOG_ENTER();
    const std::string key = ScheduleKey(actionCode);
    const std::optional<std::int64_t> stored = data.GetOptionalInt64(key);
    const std::shared_ptr<IActionSystem> actionSystem(_actionSystem);
    if (stored) {
        Retry("Unable to delete scheduler action: %1%", [&] {
            actionSystem->DeleteScheduledAction(static_cast<unsigned int>(*stored));
            KLOG_DBG(boost::format("%1% = %2% deleted") % key % *stored);
            data.DeleteRegistry(key);
            KLOG_DBG(boost::format("%1% deleted") % key);
        });
    }
    KLOG_EXIT();
}

void ActionPerformerBase::SendStatusForProgrammedTask(ActionParameters& parameters,
                                                      const TaskResponseInfo::ResponseStatusTypes& status,
                                                      const char* message) {
    KLOG_ENTER();
    if (!HasTaskId(parameters, __func__)) return;
    TaskResponseInfo info(parameters.Get<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID), status, wxString());
    if (message)
        info.message = WxStringFromStdString(message);
    else
        KLOG_DET("There is not message to send");
    SendProcessMessage(_communicationSystem, 2, static_cast<std::uint32_t>(_productCode), info);
    KLOG_EXIT();
}

void ActionPerformerBase::SendTaskStatusMessage(ActionParameters& parameters,
                                                const TaskResponseInfo::ResponseStatusTypes& status,
                                                const char* message) {
    KLOG_ENTER();
    if (!HasTaskId(parameters, __func__)) return;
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
    SendProcessMessage(_communicationSystem, 4, 0, result);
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
