#pragma once

#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/ActionSystem/ActionResponse.h"
#include "Base/Common/ActionSystem/ModuleAction.h"
#include "Base/Common/ActionSystem/ProductCodes.h"
#include "Base/Common/ActionSystem/Schedule.h"
#include "Base/Common/Entities/TaskResponseInfo.h"
#include "Base/Common/ModuleSystem/ModuleDependencies.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

namespace Korvel::Common {

/// Base of every class that owns action handlers (modules, the core's and the plug-ins' action
/// groups): product code, action mapper, weak references to the core interfaces, and the helpers
/// every handler needs. Runs no thread; the owner must outlive every delayed action it queued.
class AgentData;
class ScheduleInfo;

class ActionPerformerBase {
public:
    /// Turns an action code and a parameter set into an action (usually the owner's GetAction).
    using ActionMapper = std::function<ModuleAction(unsigned int actionCode, const ActionParameters& parameters)>;
    /// One action handler.
    using ActionHandler = std::function<ActionResponse(ActionParameters& parameters)>;
    /// Handler table by action code.
    using ActionMap = std::map<unsigned int, ActionHandler>;

    /// Seconds a short delayed action waits before it runs (unsigned 32-bit).
    static constexpr const char* PARAMETER_ACTION_CODE_DELAY = "ActionCodeDelay";
    /// Code of the action a delayed one-shot action runs (unsigned 32-bit).
    static constexpr const char* PARAMETER_ACTION_CODE = "action_code";
    /// Code the core's broadcast action runs on every module (unsigned 32-bit).
    static constexpr const char* PARAMETER_BROADCAST_ACTION_CODE = "BroadCastActionCode";
    /// Request id of a log-collection task (wide text).
    static constexpr const char* PARAMETER_REQUEST_ID = "RequestId";
    /// The core's broadcast action.
    static constexpr unsigned int BROADCAST_ACTION = 32010;
    /// The core's action that uploads the out folder.
    static constexpr unsigned int SEND_FILES_ACTION = 32015;
    /// Attempts of the periodic-action operations before they give up.
    static constexpr int PERIODIC_ATTEMPTS = 21;
    /// Sleep after a failed attempt, times the attempt number.
    static constexpr std::chrono::milliseconds PERIODIC_RETRY_STEP{333};
    /// Delays from this on become stored schedules instead of delayed actions kept in memory.
    static constexpr std::chrono::seconds SCHEDULED_DELAY_THRESHOLD{120};

    /// Copies the references out of the dependencies; throws std::bad_weak_ptr when they are gone.
    ActionPerformerBase(const ProductCodes& productCode, const ActionMapper& mapper,
                        std::weak_ptr<ModuleDependencies> dependencies);
    virtual ~ActionPerformerBase();
    ActionPerformerBase(const ActionPerformerBase&) = delete;
    ActionPerformerBase& operator=(const ActionPerformerBase&) = delete;

    /// Stores under the code a handler that calls the member function on the object (replacing an
    /// earlier entry).
    template <typename T, typename Object>
    static void CreateActionRunner(ActionMap& map, unsigned int actionCode,
                                   ActionResponse (T::*handler)(ActionParameters&), Object* object) {
        static_assert(std::is_base_of_v<T, Object>, "the handler must be a member of the object's class");
        map[actionCode] = [object, handler](ActionParameters& parameters) { return (object->*handler)(parameters); };
    }

    /// An action with the code and a copy of the parameters whose function runs the table's
    /// handler on a second copy; without a handler the function is empty.
    ModuleAction GetAction(unsigned int actionCode, const ActionParameters& parameters, const ActionMap& map);
    /// The answer of an action nobody handles: the message "Not implemented".
    virtual ActionResponse DefaultModuleAction(ActionParameters& parameters);

    /// Runs the owner's action once after the delay (not negative). Below 120 s a background action
    /// is handed to the action system, which queues it once the delay has passed without holding a
    /// worker meanwhile (in memory only), and it then queues the mapped action (the caller's set gets
    /// "ActionCodeDelay" and "action_code"); otherwise a one-shot schedule is added. The set may be null.
    void RunOneShotAction(unsigned int actionCode, const std::chrono::seconds& delay, ActionParameters* parameters);
    /// Body of the short-delay case, run once the delay has passed: queues "action_code".
    ActionResponse RunOneShotActionDelayed(ActionParameters& parameters);
    /// Asks the core to run the code on every module (action 32010), at once or after a delay of 1
    /// to 119 s kept by the action system (no worker waits); the caller's set is not changed.
    void BroadcastAction(unsigned int actionCode, ActionParameters& parameters, const std::chrono::seconds& delay);
    /// Body of the delayed broadcast, run once the delay has passed.
    ActionResponse BroadcastActionDelayed(ActionParameters& parameters);
    /// Sends the message to every registered user session, in ascending session id.
    void BroadcastIpc(const IPCMessage& message);
    /// Tells the core a new file waits in the out folder (runs its action 32015).
    void RiseNewFileOnOutbox();
    /// Adds the schedule of the code (first run now + firstDelay, repeated every period) unless
    /// one is stored under the module's key; its id is kept in `data`.
    void CreatePeriodicAction(unsigned int actionCode, AgentData& data, const std::chrono::seconds& period,
                              const std::chrono::seconds& firstDelay);
    /// The same with the start time and period of the section.
    void CreatePeriodicAction(unsigned int actionCode, const ScheduleInfo& scheduleInfo, AgentData& data);
    /// Adds the schedule unless its key (module, "_ACTIONCODE_", code, suffix) holds an id; the new
    /// id, or 0 when nothing was created. Retries 21 times, then rethrows.
    std::uint32_t CreatePeriodicAction(const std::string& suffix, const Schedule& schedule, AgentData& data);
    /// Deletes the stored schedule of the code (if any) and adds it anew.
    void ReplacePeriodicAction(unsigned int actionCode, AgentData& data, const std::chrono::seconds& period,
                               const std::chrono::seconds& firstDelay);
    /// Deletes the stored schedule and its key, then creates it from the section; null changes nothing.
    void ReplacePeriodicAction(unsigned int actionCode, AgentData& data, const ScheduleInfo* scheduleInfo);
    /// Deletes the stored schedule of the code and its key.
    void DeleteAction(unsigned int actionCode, AgentData& data);
    /// Queues the task's status for the server (process message 2) when the parameters carry
    /// "ParameterRequestId"; the message may be null.
    void SendStatusForProgrammedTask(ActionParameters& parameters, const TaskResponseInfo::ResponseStatusTypes& status,
                                     const char* message);
    /// Queues the result of a log-collection task (process message 4) when the parameters carry
    /// "ParameterRequestId"; the message may be null.
    void SendTaskStatusMessage(ActionParameters& parameters, const TaskResponseInfo::ResponseStatusTypes& status,
                               const char* message);
    /// One entry per parameter (names are dotted paths), valued with their text forms.
    boost::property_tree::ptree BuildPtree(const ActionParameters& parameters) const;

protected:
    CodeModes _codeMode = SERVICE_MODE;
    ProductCodes _productCode = NONE_PRODUCT;
    ActionMapper _actionMapper;
    /// The product's word ("Agent", "TABULO", ...), prefix of the stored schedule keys.
    std::string _moduleName;
    std::weak_ptr<IActionSystem> _actionSystem;
    std::weak_ptr<ICommunicationSystem> _communicationSystem;
    std::weak_ptr<IDataBase> _dataBase;
    std::weak_ptr<IModule> _coreModule;
    std::weak_ptr<IIdentificationSystem> _identificationSystem;
    std::weak_ptr<ModuleDependencies> _moduleDependencies;
    /// Set by the owner once its first initialisation has run.
    std::atomic<bool> _initialized{false};

    /// The name a schedule id is stored under: module name, "_ACTIONCODE_", code, suffix.
    std::string ScheduleKey(unsigned int actionCode, const std::string& suffix = "") const;
    /// The mapped action of the code with an empty parameter set, as a schedule.
    Schedule MapSchedule(unsigned int actionCode, ActionTimePoint nextExecution, std::int64_t periodSeconds) const;
    /// Current time in the action system's resolution.
    static ActionTimePoint Now();
};

}  // namespace Korvel::Common
