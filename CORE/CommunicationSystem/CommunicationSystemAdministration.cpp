#include "CORE/CommunicationSystem/CommunicationSystem.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/CommunicationSystem/Service/ServiceHandler.h"

namespace Korvel::CORE {

// ---------------------------------------------------------------------------------------------- administration

std::shared_ptr<ServiceHandler> CommunicationSystem::ServiceWebLocked() {
    if (!_serviceWeb) _serviceWeb = _components->CreateServiceHandler();
    return _serviceWeb;
}

std::shared_ptr<ServiceHandler> CommunicationSystem::ServiceWeb() {
    std::lock_guard lock(_channelMutex);
    return ServiceWebLocked();
}

// StartRest, InitWebSocket and StartWeb wait for the handler's own thread, which may be stopping a
// channel whose task needs the channel lock: they run on the handler outside the lock.

void CommunicationSystem::StartRestService(std::weak_ptr<Common::IActionSystem> actionSystem,
                                           std::weak_ptr<IModuleValidator> validator,
                                           std::weak_ptr<Common::IModule> coreModule,
                                           std::weak_ptr<Common::IIdentificationSystem> identification) {
    if (_codeMode != Common::SERVICE_MODE) return;
    std::int32_t port = 0;
    {
        std::lock_guard lock(_settingsMutex);
        port = _settings.port;
    }
    ServiceWeb()->StartRest(port, std::move(actionSystem), std::move(validator), std::move(coreModule),
                            std::move(identification));
}

void CommunicationSystem::InitWebSocket(std::weak_ptr<Common::IActionSystem> actionSystem,
                                        std::weak_ptr<IModuleValidator> validator,
                                        std::weak_ptr<Common::IModule> coreModule,
                                        std::weak_ptr<Common::IIdentificationSystem> identification) {
    if (_codeMode != Common::SERVICE_MODE) return;
    if (actionSystem.expired() || validator.expired() || coreModule.expired() || identification.expired()) {
        KLOG_WRN("Invalid pointers");
        return;
    }
    ServiceWeb()->InitWebSocket(std::move(actionSystem), std::move(validator), std::move(coreModule),
                                std::move(identification));
}

void CommunicationSystem::StartWebService(std::weak_ptr<IConfigurationManager> configurationManager) {
    if (_codeMode != Common::SERVICE_MODE) return;
    ServiceWeb()->StartWeb(std::move(configurationManager));
}

void CommunicationSystem::StartWebSocket(std::weak_ptr<Common::IIdentificationSystem> identification) {
    KLOG_DET(">>");
    {
        std::lock_guard lock(_channelMutex);
        if (_serviceWeb) _serviceWeb->StartWebSocket(std::move(identification));
    }
    KLOG_DET("<<");
}

void CommunicationSystem::StopServiceWebClient(RemoteAdministrationStopMode mode) {
    KLOG_DET(">>");
    KLOG_DBG("About to stop service web client");
    {
        std::lock_guard lock(_channelMutex);
        if (_serviceWeb) _serviceWeb->Stop(mode);
    }
    KLOG_DET("<<");
}

}  // namespace Korvel::CORE
