#pragma once

#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/Entities/Configuration/CommunicationsInfo.h"
#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"
#include "Base/Common/ModuleSystem/IModule.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace Korvel::CORE {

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
};

}  // namespace Korvel::CORE
