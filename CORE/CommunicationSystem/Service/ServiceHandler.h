#pragma once

#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/IO/Hub/MessageController.h"
#include "Base/Common/IO/Hub/WebSocketManager.h"
#include "Base/Common/IO/IOService.h"
#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/ModuleSystem/IModule.h"
#include "CORE/CommunicationSystem/Service/RemoteAdministrationStopMode.h"
#include "CORE/ModuleSystem/IModuleValidator.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Korvel::CORE {

class AdministrationManager;
class AdministrationRest;
class IConfigurationManager;
class ServerMessageProcessor;

/// Which remote-administration channel a stop applies to.

/// Owns the two remote-administration channels, the local "/task" endpoint and the hub channel, and
/// switches between them. Every operation that changes a channel runs on the handler's own thread,
/// one after the other in the order asked: stopping a channel waits for the task it is serving, and
/// that task may be the one asking. Restart, Stop and StartWebSocket therefore only queue their work
/// and return; the start-up operations (StartRest, InitWebSocket, StartWeb) wait for theirs. Only
/// the destructor stops both channels and waits.
class ServiceHandler {
public:
    /// No channel yet; starts the handler's thread.
    ServiceHandler();
    /// The same, with the hub client's timing (tests).
    explicit ServiceHandler(Common::IO::MessageController::Timing hubTiming);
    /// Carries out what was asked, stops both channels and joins the handler's thread.
    ~ServiceHandler();
    ServiceHandler(const ServiceHandler&) = delete;
    ServiceHandler& operator=(const ServiceHandler&) = delete;

    /// Replaces the endpoint with one for `port`; starts it unless the notification server is enabled.
    void StartRest(std::int32_t port, std::weak_ptr<Common::IActionSystem> actionSystem,
                   std::weak_ptr<IModuleValidator> validator, std::weak_ptr<Common::IModule> coreModule,
                   std::weak_ptr<Common::IIdentificationSystem> identification);
    /// Creates the message processor and the hub manager once, when all four references are alive.
    void InitWebSocket(std::weak_ptr<Common::IActionSystem> actionSystem, std::weak_ptr<IModuleValidator> validator,
                       std::weak_ptr<Common::IModule> coreModule,
                       std::weak_ptr<Common::IIdentificationSystem> identification);
    /// Queues the start of the hub channel from the stored notification-server settings.
    void StartWebSocket(std::weak_ptr<Common::IIdentificationSystem> identification);
    /// Reads the configuration's communication settings; nothing more.
    void StartWeb(std::weak_ptr<IConfigurationManager> configurationManager);
    /// Queues a switch: to the hub when `info` asks for it, else to the endpoint.
    void Restart(const Common::IO::SuscribeInfo& info);
    /// Whether `info` differs from the subscription last started or switched to.
    bool SuscribeInfoChange(const Common::IO::SuscribeInfo& info) const;
    /// Queues the stop of one channel or both; the objects stay and can start again.
    void Stop(RemoteAdministrationStopMode mode);
    /// A hub client exists and is connected.
    bool IsWebSocketConnected() const;
    /// A hub client exists.
    bool IsWebSocketRunning() const;
    /// The port the endpoint listens on; 0 when it does not listen.
    std::uint16_t RestPort() const;
    /// Waits until everything asked before has been carried out. Not from a channel's thread or an
    /// action that a channel runs.
    void Synchronize();

private:
    /// Runs `work` on the handler's thread (at once when called there); waits for it when asked to.
    void OnHandlerThread(std::function<void()> work, bool wait);
    void StartRestEndpoint(const std::shared_ptr<AdministrationRest>& rest) const;

    Common::IO::MessageController::Timing _hubTiming;
    mutable std::mutex _mutex;
    std::shared_ptr<AdministrationRest> _rest;
    std::shared_ptr<AdministrationManager> _manager;
    std::shared_ptr<ServerMessageProcessor> _processor;
    Common::IO::SuscribeInfo _current;
    std::atomic<std::thread::id> _handlerThread{};
    Common::IO::IOService _thread;
};

}  // namespace Korvel::CORE
