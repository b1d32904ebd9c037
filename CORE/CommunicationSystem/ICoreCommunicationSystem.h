#pragma once

#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/ActionSystem/ProductCodes.h"
#include "Base/Common/Entities/AgentInstallerCodes.h"
#include "Base/Common/Entities/Configuration/CommunicationsInfo.h"
#include "Base/Common/Entities/IPCMessage.h"
#include "Base/Common/Entities/TaskRequest.h"
#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"
#include "Base/Common/ModuleSystem/IModule.h"
#include "CORE/CommunicationSystem/Client/MQTT/MQTTEntities/MqttConnectionInfo.h"
#include "CORE/CommunicationSystem/Service/RemoteAdministrationStopMode.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Korvel::CORE {

/// The text of the logic error that service-only operations raise in the user process.
inline constexpr const char* ERROR_USER_NOT_IMPLEMENTED = "error user-mode cannot perform this operation";

class IConfigurationManager;
class IModuleValidator;

/// The communication facade as the core drives it: the module-facing operations plus the ones only
/// the core calls (registration, deprovision notice, push-channel block, the local endpoints).
class ICoreCommunicationSystem : public Common::ICommunicationSystem {
public:
    ~ICoreCommunicationSystem() override = default;
    /// Stores the communication settings.
    virtual void Set(const Common::CommunicationsInfo& settings) = 0;
    /// Called with each registration attempt's result, on the thread that made the attempt.
    virtual void RegisterCallback(std::function<void(bool accepted)> callback) = 0;
    /// Called on an IPC endpoint thread with each message a user process (or the service) sent, and
    /// the session it came from (IPC_SERVICE_SESSION_ID in a user process: the service).
    virtual void RegisterCallback(
        std::function<void(const Common::IPCMessage& message, std::uint64_t senderSessionId)> callback) = 0;
    /// Called on a push channel's thread with each pushed task, made into action parameters.
    virtual void RegisterCallback(std::function<void(const Common::ActionParameters& parameters,
                                                     const Common::TaskRequest::TaskScheduleType& schedule,
                                                     ProductCodes product, unsigned int actionCode)>
                                      callback) = 0;
    /// Called on a push channel's thread with each agent-installer request.
    virtual void RegisterCallback(
        std::function<void(const Common::ActionParameters& parameters, Common::AgentInstallerCodes code)> callback) = 0;
    /// Called after each message queued by SendAsyncProcessMessage.
    virtual void RegisterCallback(std::function<void()> callback) = 0;
    /// Called once for each user session that registered with the service's IPC endpoint.
    virtual void RegisterNewSessionCallback(std::function<void(std::uint64_t sessionId)> callback) = 0;
    /// Sends the queued process messages ("OUTPUT_MQ"), oldest first; false when the queue could not be
    /// emptied (a send or read failed, or another flush was running).
    virtual bool SendProcessMessagesInQueue() = 0;
    /// The queued messages the database could not take yet (a full disk): kept in memory, they are
    /// lost should the process end before they are stored or sent.
    virtual std::uint32_t HeldProcessMessages() { return 0; }
    /// Called when a server call is answered with HTTP status 410.
    virtual void RegisterDeprovisionNotification(std::function<void()> callback) = 0;
    /// One registration attempt on the current node; true when the server accepted the agent.
    virtual bool RegisterAgent() = 0;
    /// Number of communication-node addresses in the current settings.
    virtual std::size_t GetSizeConserverList() = 0;
    /// While blocked, the push channels ignore incoming tasks.
    virtual void BlockedClients(bool blocked) = 0;
    /// Creates the file provider (downloads).
    virtual void StartFileProvider() = 0;
    virtual void StartRestService(std::weak_ptr<Common::IActionSystem> actionSystem,
                                  std::weak_ptr<IModuleValidator> validator, std::weak_ptr<Common::IModule> coreModule,
                                  std::weak_ptr<Common::IIdentificationSystem> identification) = 0;
    virtual void InitWebSocket(std::weak_ptr<Common::IActionSystem> actionSystem,
                               std::weak_ptr<IModuleValidator> validator, std::weak_ptr<Common::IModule> coreModule,
                               std::weak_ptr<Common::IIdentificationSystem> identification) = 0;
    virtual void StartWebService(std::weak_ptr<IConfigurationManager> configurationManager) = 0;

    // The push channels and the hub channel, as the messaging checks drive them.
    /// Creates, reconfigures or restarts the MQTT task channel for this description.
    virtual void MqttManager(MqttConnectionInfo& description) = 0;
    virtual void StopMqttClient() = 0;
    /// Creates the IoT Hub task channel from the remote-messaging JSON text ("connectionString");
    /// a text that is not JSON throws the parser's error.
    virtual void CreateAzureIotClient(const std::string& remoteMessaging) = 0;
    virtual void StopAzureIotClient() = 0;
    /// Drops a messaging-mode MQTT channel and the IoT Hub channel; false when dropping failed.
    virtual bool DisconnectMessagingClients() = 0;
    /// Starts the hub WebSocket channel of the administration handler, when one exists.
    virtual void StartWebSocket(std::weak_ptr<Common::IIdentificationSystem> identification) = 0;
    virtual void StopServiceWebClient(RemoteAdministrationStopMode mode) = 0;
};

}  // namespace Korvel::CORE
