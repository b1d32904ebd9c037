#include "Base/Common/IO/Hub/MessageController.h"

#include "Base/Common/IO/Hub/HubLogText.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>
#include <boost/system/system_error.hpp>

namespace Korvel::Common::IO {

MessageController::MessageController(const std::string& url, const std::string& hardwareHash, const std::string& guid,
                                     std::shared_ptr<IServerMessageProcessor> processor)
    : MessageController(url, hardwareHash, guid, std::move(processor), Timing()) {}

MessageController::MessageController(const std::string& url, const std::string& hardwareHash, const std::string& guid,
                                     std::shared_ptr<IServerMessageProcessor> processor, Timing timing,
                                     WebSocketManager::Resolver resolver)
    : _url(url),
      _hardwareHash(hardwareHash),
      _guid(guid),
      _timing(timing),
      _resolver(std::move(resolver)),
      _processor(std::move(processor)),
      _lastAlive(Platform::Clock().Now()) {}

MessageController::~MessageController() {
    _running.store(false);
    {
        std::lock_guard lock(_managerMutex);
        if (_manager) _manager->CancelIO();
    }
    _worker.Stop();
}

void MessageController::Start() {
    KLOG_ENTER();
    KLOG_INF(boost::format("Starting MessageController, url: %1%") % _url);
    _running.store(true);
    _worker.Start();
    _worker.Post([this] { CheckConnection(); });
    KLOG_EXIT();
}

void MessageController::Stop() {
    KLOG_INF("Stopping MessageController");
    _running.store(false);
    {
        std::lock_guard lock(_managerMutex);
        // The hub hears a close frame; a step without a WebSocket up yet is cut off.
        if (_manager) _manager->BeginClose();
    }
    _worker.Stop();
    std::unique_ptr<WebSocketManager> manager;
    {
        std::lock_guard lock(_managerMutex);
        manager = std::move(_manager);
    }
    if (manager) manager->Close();
    manager.reset();
    KLOG_INF("MessageController stopped");
}

bool MessageController::IsWebSocketConnected() const {
    std::lock_guard lock(_managerMutex);
    return _manager && _manager->IsConnected();
}

void MessageController::DropManager() {
    if (!_manager) return;
    _manager->Close();
    std::unique_ptr<WebSocketManager> old;
    {
        std::lock_guard lock(_managerMutex);
        old = std::move(_manager);
    }
}

void MessageController::CheckConnection() {
    if (!_running.load()) {
        KLOG_DBG("CheckConnection: _running=false, closing and exiting");
        DropManager();
        return;
    }
    if (_manager && Platform::Clock().Now() - _lastAlive > _timing.keepAliveLimit) {
        KLOG_WRN("Keep-alive timeout exceeded, forcing reconnection");
        DropManager();
    }
    try {
        if (_manager && _manager->ValidateConnection()) {
            _worker.Post([this] { ProcessMessages(); });
            return;
        }
        KLOG_DBG("Connection lost or invalid, scheduling reconnect");
        _worker.Post([this] { Reconnect(); });
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error on CheckConnection: %1%") % error.what());
        OnError();
    }
}

void MessageController::Reconnect() {
    KLOG_WRN(boost::format("Trying to establish a connection to %1%/agenthub") % _url);
    try {
        if (!_manager) {
            auto manager = std::make_unique<WebSocketManager>(_url, _timing.ioTimeout, _timing.pingInterval, _resolver);
            std::lock_guard lock(_managerMutex);
            _manager = std::move(manager);
        }
        // Checked after the client is reachable by Stop: a Stop in between has cancelled it.
        if (!_running.load()) return;
        bool subscribed = false;
        if (_manager->Connect()) {
            if (_manager->Subscribe(_guid, _hardwareHash)) {
                KLOG_INF(boost::format("Agent subscribed to the notification server %1%/agenthub") % _url);
                _lastAlive = Platform::Clock().Now();
                subscribed = true;
            } else {
                KLOG_WRN(boost::format("Could not subscribe to %1% ") % _url);
            }
        } else {
            KLOG_ERR("Could not connect to the notification server ");
        }
        if (subscribed) {
            KLOG_DBG("Connected and subscribed, starting message loop");
            _worker.Post([this] { ProcessMessages(); });
            return;
        }
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(_timing.reconnectionDelay).count();
        KLOG_DBG(boost::format("Reconnect failed, will retry in %1% s") % seconds);
        _worker.Schedule([this] { Reconnect(); }, _timing.reconnectionDelay);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error on Reconnect: %1%") % error.what());
        OnError();
    }
}

void MessageController::OnError() {
    _worker.Schedule([this] { CheckConnection(); }, _timing.reconnectionDelay);
}

void MessageController::ProcessMessages() {
    try {
        const bool hadAnswers = !_answers.empty();
        while (!_answers.empty()) {
            KLOG_DBG(boost::format("Sending queued response, remaining: %1%") % _answers.size());
            if (!_manager->Send(_answers.front())) {
                KLOG_ERR("Send failed while draining queue \xE2\x80\x94 connection lost");
                break;
            }
            _answers.pop_front();
        }
        if (hadAnswers && _answers.empty()) {
            _manager->KeepAlive();
            KLOG_DBG("All queue items have been sent");
        }
        auto messages = _manager->Receive();
        for (auto& message : messages) {
            if (message.empty()) continue;
            const auto type = message.is_object() ? message.find(TYPE) : message.end();
            if (type != message.end() && *type == 6) {
                _lastAlive = Platform::Clock().Now();
            } else if (type != message.end() && *type == 7) {
                KLOG_ERR(boost::format("Error message recieved: %1%") % HubLogText::Describe(message));
            } else {
                try {
                    ProcessResponseTask(message);
                } catch (const std::exception& error) {
                    KLOG_ERR(boost::format("ProcessTask error: %1%") % error.what());
                }
            }
        }
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Reception error: %1%") % error.what());
    } catch (...) {
        KLOG_ERR("An error occurred");
    }
    _worker.Post([this] { CheckConnection(); });
}

void MessageController::ProcessResponseTask(nlohmann::json& message) {
    KLOG_ENTER();
    auto answers = _processor->ReadMessage(message);
    if (answers.empty()) KLOG_WRN("The asnwers is empty, nothing to add to the queue");
    for (auto& answer : answers) _answers.push_back(std::move(answer));
    KLOG_EXIT();
}

}  // namespace Korvel::Common::IO
