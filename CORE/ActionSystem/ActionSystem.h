#pragma once

#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/DataAccess/IDataBase.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Korvel::CORE {

class ActionHandler;
class ActionSystemDependencies;

/// The action system of the core: a gate (stop flag, running state, stored schedules loaded)
/// in front of the action handler, which it builds at start and tears down at stop.
class ActionSystem : public Common::IActionSystem {
public:
    /// Action code of the first configuration download, the one action allowed before the
    /// stored schedules are loaded.
    static constexpr std::uint32_t FIRST_CONFIGURATION_ACTION = 512;

    /// Starts at once; exceptions of the start propagate.
    ActionSystem(std::weak_ptr<Common::IDataBase> database, std::weak_ptr<std::atomic<bool>> stopFlag);
    ~ActionSystem() override;
    ActionSystem(const ActionSystem&) = delete;
    ActionSystem& operator=(const ActionSystem&) = delete;

    /// Builds a new assembly and handler; false when already running.
    bool Start();
    /// Releases waiting synchronous callers, waits for calls in progress, joins the pool and
    /// drops assembly and handler; false when not running.
    bool Stop();
    /// Lets every action through as if the stored schedules had been loaded.
    void ForceSchedulesLoaded();
    /// Creates the schedule tables again when they are missing (while running).
    void RestartTables();

    std::uint32_t AddScheduledAction(const Common::Schedule& schedule) override;
    bool DeleteScheduledAction(unsigned int actionId) override;
    Common::ActionResponse RunAction(const Common::ModuleAction& action) override;
    void RunActionAsync(const Common::ModuleAction& action) override;
    bool LoadSchedulesInScheduler(const Common::ActionFunctionResolver& resolver) override;

private:
    /// Counts a call in progress from the gate to its return, so Stop can wait for it.
    class CallScope {
    public:
        explicit CallScope(ActionSystem& owner);
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        ActionSystem& _owner;
    };

    /// True when the call may go on (stop flag clear and running); logs the refusal otherwise.
    bool PassesStopGate();

    std::atomic<bool> _schedulesLoaded{false};
    std::shared_ptr<ActionSystemDependencies> _dependencies;
    std::unique_ptr<ActionHandler> _handler;
    std::weak_ptr<std::atomic<bool>> _stopFlag;
    std::atomic<bool> _running{false};
    std::weak_ptr<Common::IDataBase> _database;
    std::mutex _lifecycleMutex;
    std::atomic<int> _callsInProgress{0};
    std::mutex _callsMutex;
    std::condition_variable _callsDone;
};

}  // namespace Korvel::CORE
