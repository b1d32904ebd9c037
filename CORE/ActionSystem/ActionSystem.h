#pragma once

#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/DataAccess/IDataBase.h"
#include "Base/Common/Platform/ClockedCondition.h"

#include <atomic>
#include <cstddef>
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
    void RunActionAsyncAfter(const Common::ModuleAction& action, std::chrono::seconds delay) override;
    bool LoadSchedulesInScheduler(const Common::ActionFunctionResolver& resolver) override;

private:
    /// What one start builds; it lives until every call that passed the gate has ended.
    struct Session {
        std::shared_ptr<ActionSystemDependencies> dependencies;
        std::unique_ptr<ActionHandler> handler;
    };

    /// A call's pass through the gate: the running session, counted in flight until it ends.
    class SessionUse {
    public:
        SessionUse(ActionSystem& owner, Session* session) : _owner(owner), _session(session) {}
        ~SessionUse();
        SessionUse(const SessionUse&) = delete;
        SessionUse& operator=(const SessionUse&) = delete;
        explicit operator bool() const { return _session != nullptr; }
        ActionHandler& Handler() const { return *_session->handler; }
        ActionSystemDependencies& Dependencies() const { return *_session->dependencies; }

    private:
        ActionSystem& _owner;
        Session* _session;
    };

    /// Passes the gate: the running session, or an empty use (logged) when the stop flag is set or
    /// nothing runs. Throws std::bad_weak_ptr when the core's flag is gone.
    SessionUse Enter();
    /// Lets one call through the gate whatever the stop flag says: the running session, counted in
    /// flight (a SessionUse ends it), or null when nothing runs.
    Session* Admit();

    std::atomic<bool> _schedulesLoaded{false};
    std::weak_ptr<std::atomic<bool>> _stopFlag;
    std::atomic<bool> _running{false};
    std::weak_ptr<Common::IDataBase> _database;
    std::mutex _lifecycleMutex;
    /// The gate: Stop takes the session away under it, then waits until no call is in flight.
    std::mutex _gateMutex;
    std::shared_ptr<Session> _session;  ///< gate mutex; empty while stopped
    std::size_t _inFlight = 0;          ///< calls that passed the gate and have not ended; gate mutex
    Common::Platform::ClockedCondition _callsEnded;
};

}  // namespace Korvel::CORE
