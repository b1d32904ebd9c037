#pragma once

#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/ActionSystem/ModuleAction.h"
#include "Base/Common/ActionSystem/ProductCodes.h"
#include "Base/Common/ActionSystem/Schedule.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Common {

class ICommunicationSystem;
class TaskRequest;

/// Fetches the tasks the server queued for one product and turns each into a schedule of the
/// owner's mapped action. Runs on the calling thread and blocks while it talks to the server.
class RemoteTaskDownloader {
public:
    /// Turns an action code and a parameter set into an action.
    using ActionMapper = std::function<ModuleAction(unsigned int actionCode, const ActionParameters& parameters)>;

    /// Most replies asked for in one GetSchedules call.
    static constexpr std::size_t MAX_REPLIES = 50;

    /// `extraParameters` (may be null) go to the first task's schedule.
    RemoteTaskDownloader(std::shared_ptr<ICommunicationSystem> communicationSystem, const ProductCodes& productCode,
                         const ActionMapper& mapper, std::string guid, const ActionParameters* extraParameters);
    virtual ~RemoteTaskDownloader();

    /// One schedule per pending task, in the server's order; empty when nothing is pending or the
    /// mapper is empty. Throws the property tree's parse error when a reply is not JSON.
    std::vector<Schedule> GetSchedules();
    /// The non-empty replies to the pending-task query (process message 1), in order.
    std::vector<std::string> GetPendingTasksMessages() const;
    /// The readable tasks of one reply; unreadable ones are logged and skipped.
    std::vector<std::unique_ptr<TaskRequest>> GetTaskRequestList(const std::string& reply) const;
    /// The schedule of one task (empties the working parameter set).
    Schedule CastTaskRequest(const TaskRequest* task);
    /// Adds the task's parameters and facts to the working parameter set.
    void SettingAdditionalParameters(const TaskRequest* task);

private:
    std::shared_ptr<ICommunicationSystem> _communicationSystem;
    ProductCodes _productCode;
    ActionMapper _actionMapper;
    std::string _guid;
    ActionParameters _parameters;
};

}  // namespace Korvel::Common
