#include "CORE/CommunicationSystem/Service/WebSocket/AdministrationManager.h"

#include "Base/Common/Util/Logger.h"

namespace Korvel::CORE {

AdministrationManager::AdministrationManager(std::shared_ptr<Common::IO::IServerMessageProcessor> processor)
    : AdministrationManager(std::move(processor), Common::IO::MessageController::Timing()) {}

AdministrationManager::AdministrationManager(std::shared_ptr<Common::IO::IServerMessageProcessor> processor,
                                             Common::IO::MessageController::Timing timing)
    : _processor(std::move(processor)), _timing(timing) {}

AdministrationManager::~AdministrationManager() { Stop(); }

void AdministrationManager::Start(const Common::IO::SuscribeInfo& info) {
    std::lock_guard control(_controlMutex);
    std::unique_ptr<Common::IO::MessageController> old;
    {
        std::lock_guard lock(_mutex);
        if (_controller && _controller->IsWebSocketConnected()) {
            KLOG_INF("[WEBSOCKET] AdministrationManager::Start, already connected, no action needed");
            return;
        }
        if (_controller) {
            KLOG_WRN("[WEBSOCKET] AdministrationManager::Start, controller exists but disconnected, restarting");
            old = std::move(_controller);
        }
    }
    // Stopping joins the old client's thread: done without the lock, so queries never wait for it.
    if (old) old->Stop();
    old.reset();
    auto controller =
        std::make_unique<Common::IO::MessageController>(info.url, info.hardwareHash, info.guid, _processor, _timing);
    controller->Start();
    std::lock_guard lock(_mutex);
    _controller = std::move(controller);
}

void AdministrationManager::Stop() {
    std::lock_guard control(_controlMutex);
    std::unique_ptr<Common::IO::MessageController> controller;
    {
        std::lock_guard lock(_mutex);
        controller = std::move(_controller);
    }
    if (!controller) return;
    KLOG_INF("About to stop websocket administration manager");
    controller->Stop();
}

bool AdministrationManager::IsConnected() const {
    std::lock_guard lock(_mutex);
    return _controller && _controller->IsWebSocketConnected();
}

bool AdministrationManager::IsRunning() const {
    std::lock_guard lock(_mutex);
    return _controller != nullptr;
}

}  // namespace Korvel::CORE
