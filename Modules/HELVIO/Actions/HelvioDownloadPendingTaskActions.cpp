#include "Modules/HELVIO/Actions/HelvioDownloadPendingTaskActions.h"

#include "Base/Common/ModuleSystem/RemoteTaskDownloader.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/HELVIO/Actions/ActionParameterText.h"

#include <boost/format.hpp>

#include <algorithm>

namespace Korvel::Helvio {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::ActionTimePoint;
using Korvel::Common::Schedule;

namespace {

ActionTimePoint CreationDate(const Schedule& schedule) {
    auto parameters = schedule.GetParameters();
    return parameters.Get<ActionTimePoint>(Korvel::Common::COMMON_PARAMETER_TASK_CREATION_DATE);
}

}  // namespace

HelvioDownloadPendingTaskActions::HelvioDownloadPendingTaskActions(
    std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, const ActionMapper& mapper, ActionMap& map)
    : ActionPerformerBase(HELVIO, mapper, std::move(dependencies)) {
    CreateActionRunner(map, DOWNLOAD_ACTION, &HelvioDownloadPendingTaskActions::OnDownloadPendingTasks, this);
    CreateActionRunner(map, PENDING_TASKS_NOTICE, &HelvioDownloadPendingTaskActions::HelvioOnGetPendingTasks, this);
}

ActionResponse HelvioDownloadPendingTaskActions::HelvioOnGetPendingTasks(ActionParameters& parameters) {
    KLOG_ENTER();
    const auto actionSystem = std::shared_ptr<Korvel::Common::IActionSystem>(_actionSystem);
    actionSystem->RunActionAsync(_actionMapper(DOWNLOAD_ACTION, parameters));
    return ActionResponse();
}

ActionResponse HelvioDownloadPendingTaskActions::OnDownloadPendingTasks(ActionParameters& parameters) {
    KLOG_ENTER();
    std::unique_lock lock(_downloadMutex, std::try_to_lock);
    if (!lock.owns_lock()) return ActionResponse();
    auto schedules = DownloadSchedules(parameters);
    InsertSchedulesInScheduler(schedules);
    KLOG_EXIT();
    return ActionResponse();
}

std::vector<Schedule> HelvioDownloadPendingTaskActions::DownloadSchedules(ActionParameters& parameters) {
    const auto identification = _identificationSystem.lock();
    Korvel::Common::RemoteTaskDownloader downloader(
        std::shared_ptr<Korvel::Common::ICommunicationSystem>(_communicationSystem), HELVIO, _actionMapper,
        identification ? identification->GetGuid() : std::string(), &parameters);
    auto schedules = downloader.GetSchedules();
    const auto now = Now();
    for (auto& schedule : schedules) {
        auto& set = schedule.GetParameters();
        const auto& map = set.GetMap();
        const auto found = map.find(Korvel::Common::COMMON_PARAMETER_TASK_CREATION_DATE);
        if (found == map.end() || found->second.which() != Korvel::Common::ActionSystemTypes::TimePoint)
            set.Set<ActionTimePoint>(Korvel::Common::COMMON_PARAMETER_TASK_CREATION_DATE, now);
    }
    std::stable_sort(schedules.begin(), schedules.end(),
                     [](const Schedule& a, const Schedule& b) { return CreationDate(a) > CreationDate(b); });
    return schedules;
}

void HelvioDownloadPendingTaskActions::InsertSchedulesInScheduler(std::vector<Schedule>& schedules) {
    const auto actionSystem = std::shared_ptr<Korvel::Common::IActionSystem>(_actionSystem);
    for (const auto& schedule : schedules) {
        const auto requestId = ParameterText(schedule.GetParameters(), Korvel::Common::COMMON_PARAMETER_REQUEST_ID);
        KLOG_INF(boost::format("New task for module RequestId %1%") % requestId.value_or(""));
        (void)actionSystem->AddScheduledAction(schedule);
    }
}

}  // namespace Korvel::Helvio
