#include "CORE/CommunicationSystem/Service/ServiceHandler.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/Business/IConfigurationManager.h"
#include "CORE/CommunicationSystem/Service/Rest/AdministrationRest.h"
#include "CORE/CommunicationSystem/Service/WebSocket/AdministrationManager.h"
#include "CORE/CommunicationSystem/Service/WebSocket/ServerMessageProcessor.h"

#include <boost/format.hpp>

#include <exception>
#include <future>

namespace Korvel::CORE {

namespace {

// The stored notification-server switch; off when the database cannot tell.
bool HandlerNotificationServerEnabled() {
    try {
        return Common::V2::DataBase::IsEnableNotificationServer();
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to read the notification server status: %1%") % error.what());
        return false;
    }
}

}  // namespace

ServiceHandler::ServiceHandler() : ServiceHandler(Common::IO::MessageController::Timing()) {}

ServiceHandler::ServiceHandler(Common::IO::MessageController::Timing hubTiming) : _hubTiming(hubTiming) {
    _thread.Start();
}

ServiceHandler::~ServiceHandler() {
    Synchronize();
    std::shared_ptr<AdministrationRest> rest;
    std::shared_ptr<AdministrationManager> manager;
    {
        std::lock_guard lock(_mutex);
        rest = std::move(_rest);
        manager = std::move(_manager);
    }
    if (manager) manager->Stop();
    if (rest) rest->Stop();
    _thread.Stop();
}

void ServiceHandler::OnHandlerThread(std::function<void()> work, bool wait) {
    if (std::this_thread::get_id() == _handlerThread.load()) {
        work();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    _thread.Post([this, work = std::move(work), done] {
        _handlerThread.store(std::this_thread::get_id());
        try {
            work();
        } catch (const std::exception& error) {
            KLOG_ERR(boost::format("Remote administration operation failed: %1%") % error.what());
        } catch (...) {
            KLOG_ERR("Remote administration operation failed");
        }
        done->set_value();
    });
    if (wait) finished.wait();
}

void ServiceHandler::Synchronize() {
    OnHandlerThread([] {}, true);
}

void ServiceHandler::StartRestEndpoint(const std::shared_ptr<AdministrationRest>& rest) const {
    try {
        rest->Start();
    } catch (const std::exception& error) {
        // A port in use leaves the endpoint stopped; the agent keeps running.
        KLOG_ERR(boost::format("Unable to start the REST service: %1%") % error.what());
    }
}

void ServiceHandler::StartRest(std::int32_t port, std::weak_ptr<Common::IActionSystem> actionSystem,
                               std::weak_ptr<IModuleValidator> validator, std::weak_ptr<Common::IModule> coreModule,
                               std::weak_ptr<Common::IIdentificationSystem> identification) {
    OnHandlerThread(
        [=, this] {
            auto rest = std::make_shared<AdministrationRest>(static_cast<std::uint16_t>(port), actionSystem, validator,
                                                             coreModule, identification);
            std::shared_ptr<AdministrationRest> old;
            {
                std::lock_guard lock(_mutex);
                old = std::exchange(_rest, rest);
            }
            if (old) old->Stop();
            old.reset();
            if (HandlerNotificationServerEnabled()) {
                KLOG_INF("The REST service will not be started.");
                return;
            }
            KLOG_INF("The REST service will be started...");
            StartRestEndpoint(rest);
        },
        true);
}

void ServiceHandler::InitWebSocket(std::weak_ptr<Common::IActionSystem> actionSystem,
                                   std::weak_ptr<IModuleValidator> validator, std::weak_ptr<Common::IModule> coreModule,
                                   std::weak_ptr<Common::IIdentificationSystem> identification) {
    OnHandlerThread(
        [=, this] {
            std::lock_guard lock(_mutex);
            if (_manager || actionSystem.expired() || validator.expired() || coreModule.expired() ||
                identification.expired()) {
                KLOG_ERR("Invalid pointers, can not create messageProcessor");
                return;
            }
            _processor = std::make_shared<ServerMessageProcessor>(actionSystem, validator, coreModule, identification);
            _manager = std::make_shared<AdministrationManager>(_processor, _hubTiming);
        },
        true);
}

void ServiceHandler::StartWebSocket(std::weak_ptr<Common::IIdentificationSystem> identification) {
    OnHandlerThread(
        [=, this] {
            std::shared_ptr<AdministrationManager> manager;
            {
                std::lock_guard lock(_mutex);
                if (!_processor || !_manager) {
                    KLOG_ERR("Invalid pointer by messageProcessor and administrationManager");
                    return;
                }
                manager = _manager;
            }
            if (!HandlerNotificationServerEnabled()) {
                KLOG_DBG("Not started: notification server is not enabled");
                return;
            }
            const auto url = Common::V2::DataBase::NotificationServerUrl();
            if (!url || url->empty()) {
                KLOG_DBG("Not started: notification server URL is not configured");
                return;
            }
            if (url->find("conserver") != std::string::npos) {
                KLOG_DBG("Not started: communication node is conserver");
                return;
            }
            const auto identity = identification.lock();
            if (!identity) {
                KLOG_ERR("Invalid pointer of identificationSystem");
                return;
            }
            Common::IO::SuscribeInfo info;
            info.url = *url;
            info.guid = identity->GetGuid();
            info.hardwareHash = identity->GetHwHash();
            info.serverNotification = true;
            {
                std::lock_guard lock(_mutex);
                _current = info;
            }
            manager->Start(info);
        },
        false);
}

void ServiceHandler::StartWeb(std::weak_ptr<IConfigurationManager> configurationManager) {
    OnHandlerThread(
        [=] {
            if (const auto manager = configurationManager.lock()) (void)manager->GetCopy().communication;
        },
        true);
}

void ServiceHandler::Restart(const Common::IO::SuscribeInfo& info) {
    OnHandlerThread(
        [=, this] {
            std::shared_ptr<AdministrationRest> rest;
            std::shared_ptr<AdministrationManager> manager;
            {
                std::lock_guard lock(_mutex);
                rest = _rest;
                manager = _manager;
            }
            if (!manager) {
                KLOG_WRN("Restart requested but InitWebSocket was never called");
                return;
            }
            if (!rest) {
                KLOG_WRN("Null pointers, only occurs when the agent is started.");
                return;
            }
            if (info.serverNotification) {
                rest->Stop();
                manager->Start(info);
            } else {
                manager->Stop();
                StartRestEndpoint(rest);
            }
            std::lock_guard lock(_mutex);
            _current = info;
        },
        false);
}

bool ServiceHandler::SuscribeInfoChange(const Common::IO::SuscribeInfo& info) const {
    std::lock_guard lock(_mutex);
    return info != _current;
}

void ServiceHandler::Stop(RemoteAdministrationStopMode mode) {
    OnHandlerThread(
        [=, this] {
            KLOG_DBG("About to stop service handler");
            std::shared_ptr<AdministrationRest> rest;
            std::shared_ptr<AdministrationManager> manager;
            {
                std::lock_guard lock(_mutex);
                rest = _rest;
                manager = _manager;
            }
            if (rest && (mode == REST_ONLY || mode == REST_AND_WEBSOCKET)) rest->Stop();
            if (manager && (mode == WEBSOCKET_ONLY || mode == REST_AND_WEBSOCKET)) manager->Stop();
        },
        false);
}

bool ServiceHandler::IsWebSocketConnected() const {
    std::shared_ptr<AdministrationManager> manager;
    {
        std::lock_guard lock(_mutex);
        manager = _manager;
    }
    return manager && manager->IsConnected();
}

bool ServiceHandler::IsWebSocketRunning() const {
    std::shared_ptr<AdministrationManager> manager;
    {
        std::lock_guard lock(_mutex);
        manager = _manager;
    }
    return manager && manager->IsRunning();
}

std::uint16_t ServiceHandler::RestPort() const {
    std::shared_ptr<AdministrationRest> rest;
    {
        std::lock_guard lock(_mutex);
        rest = _rest;
    }
    return rest ? rest->Port() : 0;
}

}  // namespace Korvel::CORE
