#include "Base/Common/ModuleSystem/RemoteTaskDownloader.h"

#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/Entities/TaskRequest.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

namespace Korvel::Common {

namespace {

constexpr std::uint32_t PENDING_TASKS_ACTION = 1;

bool EndsTheFetch(const std::string& reply) {
    return reply.empty() || reply == "[]" || reply == "{}" || reply == "null";
}

std::string LogForm(const TaskRequest& task) {
    std::ostringstream out;
    out << task;
    return out.str();
}

}  // namespace

RemoteTaskDownloader::RemoteTaskDownloader(std::shared_ptr<ICommunicationSystem> communicationSystem,
                                           const ProductCodes& productCode, const ActionMapper& mapper,
                                           std::string guid, const ActionParameters* extraParameters)
    : _communicationSystem(std::move(communicationSystem)),
      _productCode(productCode),
      _actionMapper(mapper),
      _guid(std::move(guid)) {
    if (extraParameters) _parameters = *extraParameters;
}

RemoteTaskDownloader::~RemoteTaskDownloader() = default;

std::vector<Schedule> RemoteTaskDownloader::GetSchedules() {
    KLOG_DBG(">>");
    std::vector<Schedule> schedules;
    const std::vector<std::string> replies = GetPendingTasksMessages();
    if (replies.empty() || !_actionMapper) {
        KLOG_DBG("<<");
        return schedules;
    }
    KLOG_DBG(boost::format("raw message: %1% replies") % replies.size());
    std::vector<std::unique_ptr<TaskRequest>> tasks;
    for (const std::string& reply : replies) {
        for (auto& task : GetTaskRequestList(reply)) tasks.push_back(std::move(task));
    }
    for (const auto& task : tasks) schedules.push_back(CastTaskRequest(task.get()));
    KLOG_DBG("<<");
    return schedules;
}

std::vector<std::string> RemoteTaskDownloader::GetPendingTasksMessages() const {
    std::vector<std::string> replies;
    if (!_communicationSystem) {
        KLOG_ERR("Conserver request exception: no communication system");
        return replies;
    }
    ProcessMessageRequest request;
    request.guid = _guid;
    request.actionCode = PENDING_TASKS_ACTION;
    request.applicationCode = static_cast<std::uint32_t>(_productCode);
    while (true) {
        if (replies.size() >= MAX_REPLIES) {
            KLOG_WRN(boost::format("Pending tasks: stopped asking after %1% replies") % MAX_REPLIES);
            break;
        }
        ProcessMessageResponse response;
        bool answered = false;
        try {
            const auto start = Platform::Clock().SteadyNow();
            answered = _communicationSystem->SendProcessMessage(request, response);
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Platform::Clock().SteadyNow() - start);
            KLOG_INF(boost::format("Elapsed time getting pending tasks %1%[ms]") % elapsed.count());
        } catch (const std::exception& error) {
            KLOG_ERR(boost::format("Conserver request exception %1%") % error.what());
            break;
        } catch (...) {
            KLOG_ERR("Conserver request exception");
            break;
        }
        if (!answered) break;
        std::string reply = response.message.utf8_string();
        if (EndsTheFetch(reply)) break;
        replies.push_back(std::move(reply));
    }
    return replies;
}

std::vector<std::unique_ptr<TaskRequest>> RemoteTaskDownloader::GetTaskRequestList(const std::string& reply) const {
    std::vector<std::unique_ptr<TaskRequest>> tasks;
    boost::property_tree::ptree document;
    NestingLimit::ReadJson(reply, document);
    for (const auto& [key, child] : document) {
        try {
            auto task = std::make_unique<TaskRequest>(child);
            KLOG_INF(boost::format(" New task downloaded= %1%") % LogForm(*task));
            tasks.push_back(std::move(task));
        } catch (const std::exception& error) {
            // The task text carries parameters (passwords included): name the task only.
            const std::string id = child.get<std::string>(ID_FIELD_NAME, "?");
            KLOG_ERR(boost::format("Unable to get task for id %1% ex= %2%") % id % error.what());
        }
    }
    return tasks;
}

void RemoteTaskDownloader::SettingAdditionalParameters(const TaskRequest* task) {
    for (const auto& [name, value] : task->parameters) {
        _parameters.Set<wxString>(name, wxString::FromUTF8(value.c_str()));
    }
    _parameters.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, task->id);
    _parameters.Set<std::uint32_t>(COMMON_PARAMETER_PRODUCT_CODE, static_cast<std::uint32_t>(task->applicationCode));
    _parameters.Set<std::string>(COMMON_PARAMETER_TASK_NAME, task->taskName);
    if (task->creationDate) _parameters.Set<ActionTimePoint>(COMMON_PARAMETER_TASK_CREATION_DATE, *task->creationDate);
    if (task->timeStamp) _parameters.Set<ActionTimePoint>(COMMON_PARAMETER_TASK_TIME_STAMP, *task->timeStamp);
}

Schedule RemoteTaskDownloader::CastTaskRequest(const TaskRequest* task) {
    SettingAdditionalParameters(task);
    const ModuleAction action = _actionMapper(task->actionCode, _parameters);
    Schedule schedule;
    if (!task->schedule.date) {
        KLOG_DET(boost::format(" Action doesn't have schedule %1% ") % LogForm(*task));
        schedule = Schedule(action, ActionTimePoint{}, 0, 0);
    } else {
        KLOG_DET(boost::format(" Action have schedule %1% ") % LogForm(*task));
        const auto expiration = std::chrono::duration_cast<std::chrono::seconds>(task->schedule.delay);
        schedule = Schedule(action, *task->schedule.date, expiration.count(), 0);
    }
    _parameters = ActionParameters();
    return schedule;
}

}  // namespace Korvel::Common
