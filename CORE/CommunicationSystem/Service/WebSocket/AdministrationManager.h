#pragma once

#include "Base/Common/IO/Hub/IServerMessageProcessor.h"
#include "Base/Common/IO/Hub/MessageController.h"
#include "Base/Common/IO/Hub/WebSocketManager.h"

#include <memory>
#include <mutex>

namespace Korvel::CORE {

/// Starts and stops the hub client that carries administration tasks to the message processor.
/// Safe to call from any thread; Stop joins the hub client's thread, so never call it from there.
class AdministrationManager {
public:
    /// The hub client's default timing.
    explicit AdministrationManager(std::shared_ptr<Common::IO::IServerMessageProcessor> processor);
    AdministrationManager(std::shared_ptr<Common::IO::IServerMessageProcessor> processor,
                          Common::IO::MessageController::Timing timing);
    ~AdministrationManager();
    AdministrationManager(const AdministrationManager&) = delete;
    AdministrationManager& operator=(const AdministrationManager&) = delete;

    /// Keeps a connected client; replaces a disconnected one; otherwise starts a new one for `info`.
    void Start(const Common::IO::SuscribeInfo& info);
    /// Stops and drops the client, when there is one.
    void Stop();
    /// A client exists and its hub connection is up.
    bool IsConnected() const;
    /// A client exists (connected or reconnecting).
    bool IsRunning() const;

private:
    std::shared_ptr<Common::IO::IServerMessageProcessor> _processor;
    Common::IO::MessageController::Timing _timing;
    /// Serialises Start and Stop; queries never take it.
    std::mutex _controlMutex;
    /// Guards `_controller` itself; never held while a client stops.
    mutable std::mutex _mutex;
    std::unique_ptr<Common::IO::MessageController> _controller;
};

}  // namespace Korvel::CORE
