#pragma once

#include "Base/Common/ModuleSystem/ActionPerformerBase.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Korvel::Helvio {

/// Fetches the module's pending server tasks and hands each to the action system as a schedule.
class HelvioDownloadPendingTaskActions : public Korvel::Common::ActionPerformerBase {
public:
    static constexpr unsigned int DOWNLOAD_ACTION = 30054;
    static constexpr unsigned int PENDING_TASKS_NOTICE = 32027;

    /// Registers 30054 and 32027 in the module's table.
    HelvioDownloadPendingTaskActions(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies,
                                     const ActionMapper& mapper, ActionMap& map);

    /// 32027: runs 30054 with the same parameters in the background and answers at once.
    Korvel::Common::ActionResponse HelvioOnGetPendingTasks(Korvel::Common::ActionParameters& parameters);
    /// 30054: fetches and schedules the pending tasks, newest first; returns at once while another
    /// download runs.
    Korvel::Common::ActionResponse OnDownloadPendingTasks(Korvel::Common::ActionParameters& parameters);

    /// The schedules of the pending tasks, each with a creation date (now when it had none),
    /// newest first.
    std::vector<Korvel::Common::Schedule> DownloadSchedules(Korvel::Common::ActionParameters& parameters);
    void InsertSchedulesInScheduler(std::vector<Korvel::Common::Schedule>& schedules);

private:
    std::mutex _downloadMutex;
};

}  // namespace Korvel::Helvio
