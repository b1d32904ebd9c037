#pragma once

#include "Base/Common/IO/Hub/HubRecords.h"
#include "Base/Common/IO/Hub/IServerMessageProcessor.h"
#include "Base/Common/IO/Hub/WebSocketManager.h"
#include "Base/Common/IO/IOService.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace Korvel::Common::IO {

/// Keeps the agent subscribed to the notification hub and serves the requests arriving through it:
/// a self-rescheduling loop on a worker of its own checks the connection, reconnects and
/// subscribes, sends the queued answers, receives hub messages and hands each to the processor.
class MessageController {
public:
    struct Timing {
        /// Pause before a new connection attempt and after an error.
        std::chrono::milliseconds reconnectionDelay{30000};
        /// Longest time without a hub ping before the connection is dropped.
        std::chrono::milliseconds keepAliveLimit{60000};
        /// The hub client's read watchdog and ping interval.
        std::chrono::milliseconds ioTimeout = WebSocketManager::TIMEOUT;
        std::chrono::milliseconds pingInterval = WebSocketManager::PING_INTERVAL;
    };

    /// The default timing.
    MessageController(const std::string& url, const std::string& hardwareHash, const std::string& guid,
                      std::shared_ptr<IServerMessageProcessor> processor);
    /// `resolver` names the hub's host (empty: the system's resolution).
    MessageController(const std::string& url, const std::string& hardwareHash, const std::string& guid,
                      std::shared_ptr<IServerMessageProcessor> processor, Timing timing,
                      WebSocketManager::Resolver resolver = {});
    /// Stops the worker before the hub client goes.
    ~MessageController();
    MessageController(const MessageController&) = delete;
    MessageController& operator=(const MessageController&) = delete;

    /// Starts the loop; a stopped controller is not started again.
    void Start();
    /// Ends the loop, unblocking a pending connection or read: an open link is closed with a close
    /// frame (bounded by the I/O watchdog), any other step is cut off; from any thread but the worker.
    void Stop();
    bool IsWebSocketConnected() const;

private:
    void CheckConnection();
    void Reconnect();
    void ProcessMessages();
    void OnError();
    void ProcessResponseTask(nlohmann::json& message);
    /// Closes and releases the hub client (it stays reachable for Stop while it closes).
    void DropManager();

    const std::string _url;
    const std::string _hardwareHash;
    const std::string _guid;
    const Timing _timing;
    const WebSocketManager::Resolver _resolver;
    mutable std::mutex _managerMutex;
    std::unique_ptr<WebSocketManager> _manager;
    std::shared_ptr<IServerMessageProcessor> _processor;
    std::deque<nlohmann::json> _answers;
    std::atomic<bool> _running{false};
    std::chrono::system_clock::time_point _lastAlive;
    IOService _worker;
};

}  // namespace Korvel::Common::IO
