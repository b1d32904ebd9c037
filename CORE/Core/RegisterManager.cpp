#include "CORE/Core/RegisterManager.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Base/Common/Util/SignalHandling.h"
#include "CORE/Business/IConfigurationManager.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"
#include "CORE/Core/CoreBase.h"

#include <boost/format.hpp>

#include <filesystem>
#include <thread>

namespace Korvel::CORE {

const std::vector<std::int32_t> RegisterManager::CodeActions{506, 507, 510, 513, 512, 32021};

RegisterManager::RegisterManager(std::weak_ptr<ICoreCommunicationSystem> communication,
                                 std::weak_ptr<IConfigurationManager> configuration,
                                 std::weak_ptr<Common::IDataBase> database, std::function<void(bool accepted)> callback)
    : _communication(std::move(communication)),
      _configuration(std::move(configuration)),
      _registerData(std::move(database), REGISTER_MANAGER_TABLE) {
    std::shared_ptr<ICoreCommunicationSystem>(_communication)->RegisterCallback(std::move(callback));
}

RegisterManager::~RegisterManager() {
    KLOG_ENTER();
    Stop();
    KLOG_EXIT();
}

bool RegisterManager::Start() {
    KLOG_ENTER();
    std::unique_lock startLock(_startMutex, std::try_to_lock);
    if (!startLock.owns_lock() || _running) {
        KLOG_ERR("Unable to start RegisterModule it's already running or is starting");
        KLOG_EXIT();
        return false;
    }
    // The stop signal can be given once: a stopped manager does not start again.
    {
        std::lock_guard stopLock(_stopMutex);
        if (_stopRequested) {
            KLOG_ERR("Unable to start RegisterModule it has been stopped");
            KLOG_EXIT();
            return false;
        }
    }
    const auto configuration = _configuration.lock();
    if (!configuration) {
        KLOG_ERR("Unable to start RegisterModule without configuration manager");
        KLOG_EXIT();
        return false;
    }
    std::chrono::minutes minutes = configuration->GetCopy().communication.registerPeriod;
    if (minutes < MIN_REGISTER_PERIOD) {
        KLOG_WRN(boost::format("Register period of %1% minutes is too short, using %2% minute") % minutes.count() %
                 MIN_REGISTER_PERIOD.count());
        minutes = MIN_REGISTER_PERIOD;
    }
    _period = minutes;
    _running = true;
    std::promise<void> started;
    auto startedFuture = started.get_future();
    _thread = std::async(std::launch::async,
                         [this, started = std::move(started)]() mutable { MainThreadFunction(std::move(started)); });
    KLOG_INF("RegisterModule started !");
    startedFuture.wait();
    KLOG_EXIT();
    return true;
}

void RegisterManager::MainThreadFunction(std::promise<void> started) {
    KLOG_ENTER();
    SetThreadName("RegisterManager:MainThreadFunction");
    Common::Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), "Register");
    SetThreadUnhandleCallback();
    started.set_value();
    for (;;) {
        std::size_t nodes = 0;
        if (const auto communication = _communication.lock())
            nodes = communication->GetSizeConserverList();
        else
            KLOG_ERR("Communication system weak_ptr is expired, no register attempt in this cycle");
        _registered = false;
        for (std::size_t attempt = 1; attempt <= nodes && !_registered; ++attempt) {
            KLOG_INF(boost::format("About to register to the communitacion node - size of communitacion nodes list "
                                   "%1% - count %2%") %
                     nodes % attempt);
            Register();
        }
        auto* logger = Common::Logger::GetInstance();
        logger->ResetLogLevel();
        KLOG_INF(boost::format("Log level set to: %1%") % logger->GetLogLevel());
        CheckSchedulerStatus();

        std::unique_lock lock(_stopMutex);
        const auto deadline = Common::Platform::Clock().Now() + _period;
        if (_stopSignal.WaitUntil(lock, deadline, [this] { return _stopRequested; })) {
            KLOG_INF("Register thread finished");
            break;
        }
    }
    _running = false;
    KLOG_EXIT();
}

void RegisterManager::Register() {
    KLOG_ENTER();
    try {
        const auto communication = std::shared_ptr<ICoreCommunicationSystem>(_communication);
        const bool accepted = communication->RegisterAgent();
        _registered = accepted;
        KLOG_DBG(boost::format("Register finished with code: %1%") % (accepted ? 1 : 0));
        if (accepted) _registerData.SetDateTime(LAST_REGISTED_DATE, Common::Platform::Clock().Now());
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Communication error while trying to Register ex: %1%") % error.what());
        if (const auto communication = _communication.lock())
            communication->BlockedClients(true);
        else
            KLOG_ERR("Communication system weak_ptr is expired Mqtt client can't be stopped");
    }
    KLOG_EXIT();
}

void RegisterManager::CheckSchedulerStatus() {
    KLOG_ENTER();
    try {
        if (CoreBase::CheckInitialized() && !Common::V2::DataBase::CheckSchedulesActions(CodeActions))
            KLOG_WRN(boost::format("Reload Core actions Agent %1%") % 0);
    } catch (const std::exception& error) {
        // The registration thread goes on whatever the store says.
        KLOG_ERR(boost::format("Unable to check the stored core actions: %1%") % error.what());
    }
    KLOG_EXIT();
}

bool RegisterManager::Stop() {
    KLOG_ENTER();
    if (!_running) {
        KLOG_INF("Already stopped");
        KLOG_EXIT();
        return false;
    }
    KLOG_INF("sending signal");
    {
        std::lock_guard lock(_stopMutex);
        _stopRequested = true;
    }
    _stopSignal.NotifyAll();
    _running = false;
    KLOG_INF("wait for result");
    if (_thread.valid()) _thread.wait();
    KLOG_EXIT();
    return true;
}

void RegisterManager::TouchConfigFile() {
    KLOG_ENTER();
    const auto file = Common::Paths::ExecutablePath() / Common::Paths::AGENT_CONFIG_FILE;
    const auto now = std::chrono::floor<std::chrono::seconds>(Common::Platform::Clock().Now());
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(now));
    KLOG_EXIT();
}

void RegisterManager::CloseAllUsers() {
    KLOG_ENTER();
    try {
        const auto communication = std::shared_ptr<ICoreCommunicationSystem>(_communication);
        for (const auto& [session, data] : communication->GetUsersList()) {
            KLOG_WRN(boost::format("About to close user process with pid %1%, and userName %2%") % data.processId %
                     data.userName);
            KillProcess(data.processId);
        }
    } catch (const std::exception&) {
        KLOG_ERR("Unable to close users");
    }
    KLOG_EXIT();
}

}  // namespace Korvel::CORE
