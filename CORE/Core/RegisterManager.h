#pragma once

#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/Platform/ClockedCondition.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace Korvel::Common {
class IDataBase;
}

namespace Korvel::CORE {

class ICoreCommunicationSystem;
class IConfigurationManager;

/// The service's periodic registration with the management server, on a thread of its own ("Register").
/// Each cycle tries as many times as there are node addresses until one attempt is accepted, re-reads
/// the log level, checks the core's stored schedules and waits one registration period on the
/// platform clock (or until stopped).
class RegisterManager {
public:
    static constexpr const char* REGISTER_MANAGER_TABLE = "REGISTERMANAGER";
    static constexpr const char* LAST_REGISTED_DATE = "LastRegistredDate";
    /// The shortest period between two cycles; a shorter setting would make them follow each other.
    static constexpr std::chrono::minutes MIN_REGISTER_PERIOD{1};
    /// The core's periodic actions whose stored schedules each cycle checks.
    static const std::vector<std::int32_t> CodeActions;

    /// Hands `callback` to the communication system (which must exist: std::bad_weak_ptr otherwise).
    RegisterManager(std::weak_ptr<ICoreCommunicationSystem> communication,
                    std::weak_ptr<IConfigurationManager> configuration, std::weak_ptr<Common::IDataBase> database,
                    std::function<void(bool accepted)> callback);
    ~RegisterManager();
    RegisterManager(const RegisterManager&) = delete;
    RegisterManager& operator=(const RegisterManager&) = delete;

    /// Starts the thread, which registers at once; false when running, starting, or without a
    /// configuration manager.
    bool Start();
    /// Stops the thread after its current cycle and waits for it; false when not running.
    bool Stop();
    /// The result of the current cycle's attempts.
    bool HasRegisteredBefore() const { return _registered.load(); }

    /// Sets the modification time of "agent.config" beside the executable to now (whole seconds).
    void TouchConfigFile();
    /// Sends SIGTERM to every registered user process.
    void CloseAllUsers();

private:
    void MainThreadFunction(std::promise<void> started);
    void Register();
    void CheckSchedulerStatus();

    std::mutex _startMutex;
    std::atomic<bool> _running{false};
    std::weak_ptr<ICoreCommunicationSystem> _communication;
    std::weak_ptr<IConfigurationManager> _configuration;
    std::chrono::seconds _period{0};
    std::future<void> _thread;
    /// The stop signal: set once under _stopMutex, waited for between cycles.
    std::mutex _stopMutex;
    bool _stopRequested = false;
    Common::Platform::ClockedCondition _stopSignal;
    std::atomic<bool> _registered{false};
    Common::AgentData _registerData;
};

}  // namespace Korvel::CORE
