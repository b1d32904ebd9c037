#pragma once

#include "Base/Common/Entities/Configuration/TabuloConfigurationInfo.h"
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Modules/TABULO/Actions/IpcRecordLimits.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Korvel::Tabulo {

/// The module's own action group: throttles change notifications into incremental inventories,
/// relays a server message to the logged-in users, fetches the pending server tasks, keeps the
/// configuration section in the user process and reprograms the total inventory. Every handler
/// family has a lock of its own; all but the configuration handler give up at once when theirs is held.
class TabuloActions : public Korvel::Common::ActionPerformerBase {
public:
    static constexpr unsigned int HARDWARE_CHANGES_ACTION = 32022;
    static constexpr unsigned int SOFTWARE_CHANGES_ACTION = 32023;
    static constexpr unsigned int SHOW_MESSAGE_ACTION = 1027;
    static constexpr unsigned int PENDING_TASKS_ACTION = 1046;
    static constexpr unsigned int PENDING_TASKS_NOTIFICATION = 32027;
    static constexpr unsigned int UPDATE_CONFIGURATION_ACTION = 32004;
    static constexpr unsigned int SCHEDULE_TOTAL_INVENTORY_ACTION = 1072;
    static constexpr unsigned int TOTAL_INVENTORY_ACTION = 1074;
    static constexpr unsigned int INCREMENTAL_INVENTORY_ACTION = 1036;
    /// The user process's core action that shows a message dialog.
    static constexpr std::int32_t USER_SHOW_MESSAGE_ACTION = 32016;
    /// Added after the end of the waiting period of a deferred change.
    static constexpr std::chrono::seconds DELAY_TIME{10};
    /// Delay of a total inventory that found another one being requested.
    static constexpr std::chrono::seconds TOTAL_INVENTORY_RETRY{300};
    /// Name under which the user process keeps the section's JSON text in "DATA".
    static const std::string STORED_CONFIGURATION_KEY;

    /// Registers 32022, 32023, 1027, 1046, 32027, 32004 and 1072, in this order.
    TabuloActions(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, const ActionMapper& mapper,
                  ActionMap& map);

    /// 32022: the change throttle with the hardware lock.
    Korvel::Common::ActionResponse OnHardwareChangesDetected(Korvel::Common::ActionParameters& parameters);
    /// 32023: the change throttle with the software lock (also the deferred run of both kinds).
    Korvel::Common::ActionResponse OnSoftwareChangeDetected(Korvel::Common::ActionParameters& parameters);
    /// 1027: sends "message" to every user session (service only), reporting the task's statuses.
    Korvel::Common::ActionResponse OnShowMessage(Korvel::Common::ActionParameters& parameters);
    /// 1046 and 32027: turns the product's pending server tasks into schedules.
    Korvel::Common::ActionResponse TabuloGetPendingTasks(Korvel::Common::ActionParameters& parameters);
    /// 32004: keeps the delivered section and stores its text.
    Korvel::Common::ActionResponse OnUpdateConfiguration(Korvel::Common::ActionParameters& parameters);
    /// 1072: a total inventory now, or this action again in five minutes when one is being requested.
    Korvel::Common::ActionResponse OnScheduleTotalInventory(Korvel::Common::ActionParameters& parameters);

    /// Runs an incremental inventory when the waiting period since the last inventory is over;
    /// otherwise (re)schedules the one deferred 32023 at the period's end. `kind` names the
    /// change in the log lines.
    void HandleChangeDetection(Korvel::Common::ActionParameters& parameters, std::mutex& mutex,
                               const std::string& kind);

private:
    std::optional<Korvel::Common::TabuloConfigurationInfo> _configuration;
    std::mutex _hardwareChangesMutex;
    std::mutex _showMessageMutex;
    std::mutex _pendingTasksMutex;
    std::mutex _softwareChangesMutex;
    std::mutex _configurationMutex;
    std::mutex _totalInventoryMutex;
};

}  // namespace Korvel::Tabulo
