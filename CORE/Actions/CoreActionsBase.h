#pragma once

#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Base/Common/Entities/IPCMessage.h"
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace Korvel::CORE {

class ICoreCommunicationSystem;
class IConfigurationManager;
class IModuleValidator;

/// Base of the core's action groups: the configuration copy, the communication facade, the module
/// gate, and the turning of user-process messages into actions of the core or of a module.
class CoreActionsBase : public Common::ActionPerformerBase {
public:
    /// Builds the performer part (product 0) and copies the configuration manager's configuration;
    /// with a communication system, registers this group's IPC-message handler with it. Throws
    /// std::bad_weak_ptr when the dependencies or the configuration manager are gone.
    CoreActionsBase(std::weak_ptr<Common::ModuleDependencies> dependencies,
                    std::shared_ptr<ICoreCommunicationSystem> communicationSystem, const ActionMapper& mapper,
                    std::weak_ptr<IConfigurationManager> configurationManager);
    ~CoreActionsBase() override;

    /// Keeps the module gate.
    virtual void SetModuleValidator(std::shared_ptr<IModuleValidator> validator);

    /// Runs a message of a user process as an action of the core (product 0) or of the valid module
    /// of its product, when the pair is one a user process may ask for (in the user process: every
    /// message, all of them come from the service), with the sender's session among its parameters;
    /// never waits for the action.
    void OnNewIPCMessage(const Common::IPCMessage& message, std::uint64_t senderSessionId);

    /// Whether a user process may send the message: only the requests the user processes are built
    /// to send pass (product, action and parameter name).
    static bool IsAcceptedFromUserProcess(const Common::IPCMessage& message);

protected:
    std::weak_ptr<IConfigurationManager> _configurationManager;
    std::shared_ptr<ICoreCommunicationSystem> _coreCommunicationSystem;
    Common::AgentConfigurationInfo _configuration;
    std::shared_ptr<IModuleValidator> ModuleValidator() const;

private:
    /// The parameter a message carries (its name, valued with its text as wide text) and the sender's
    /// session under COMMON_PARAMETER_IPC_SENDER_SESSION.
    static Common::ActionParameters GetParametes(const Common::IPCMessage& message, std::uint64_t senderSessionId);
    std::weak_ptr<Common::IModule> GetModule(const Common::IPCMessage& message) const;
    void RunAction(const std::weak_ptr<Common::IModule>& module, unsigned int actionCode,
                   const Common::ActionParameters& parameters);

    mutable std::mutex _validatorMutex;
    std::shared_ptr<IModuleValidator> _moduleValidator;

    /// What the facade's IPC-message callback reaches: this group until its destruction, then
    /// nothing (the facade outlives the core module, and a message may be in flight).
    struct IpcReceiver {
        std::mutex mutex;
        CoreActionsBase* group = nullptr;
    };
    std::shared_ptr<IpcReceiver> _ipcReceiver;
};

}  // namespace Korvel::CORE
