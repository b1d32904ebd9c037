#include "CORE/Core/CoreFactory.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/Actions/CoreActionsBase.h"
#include "CORE/Actions/ServiceActionGroups.h"
#include "CORE/Business/ConfigurationManager.h"
#include "CORE/Business/IConfigurationManager.h"
#include "CORE/Business/ICoreModule.h"
#include "CORE/Business/Module.h"
#include "CORE/CommunicationSystem/Client/ClientManager.h"
#include "CORE/CommunicationSystem/CommunicationSystem.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"
#include "CORE/Core/CoreBase.h"
#include "CORE/IdentificationSystem/IdentificationSystem.h"
#include "CORE/IdentificationSystem/StoredIdentity.h"
#include "CORE/IdentificationSystem/Token.h"

#include <stdexcept>

namespace Korvel::CORE {

std::shared_ptr<IConfigurationManager> CoreFactory::CreateConfigurationManager(
    std::weak_ptr<Common::IDataBase> database, std::optional<Common::AgentConfigurationInfo> initial) {
    return std::make_shared<ConfigurationManager>(std::move(database), std::move(initial));
}

std::optional<std::int64_t> CoreFactory::GetStoredProfileId(IConfigurationManager& manager) {
    // Only the service's manager keeps a profile id; another process's manager has none to give.
    if (auto* service = dynamic_cast<ConfigurationManager*>(&manager)) return service->GetStoredProfileId();
    return std::nullopt;
}

std::shared_ptr<ICoreCommunicationSystem> CoreFactory::CreateCommunicationSystem(
    std::weak_ptr<Common::IDataBase> database, Common::CodeModes codeMode,
    std::weak_ptr<Common::IIdentificationSystem> identification) {
    return std::make_shared<CommunicationSystem>(
        std::move(database), codeMode, std::move(identification),
        std::make_shared<CommunicationComponents>(&CoreBase::CheckInitialized));
}

std::shared_ptr<ICoreModule> CoreFactory::CreateCoreModule(std::weak_ptr<Common::ModuleDependencies> dependencies,
                                                           Common::CodeModes codeMode,
                                                           std::weak_ptr<IConfigurationManager> configuration) {
    return std::make_shared<Module>(std::move(dependencies), codeMode, std::move(configuration),
                                    CreateServiceActionGroups);
}

std::shared_ptr<Common::IIdentificationSystem> CoreFactory::CreateIdentificationSystem(
    std::weak_ptr<Common::IDataBase> database, ChangeCallback onChange, std::uint64_t profile) {
    // An empty callback stays empty, so that the identification system refuses it.
    IdentificationSystem::ChangeCallback callback;
    if (onChange)
        callback = [onChange = std::move(onChange)](IdentificationSystem::ChangeType change) {
            onChange(static_cast<int>(change));
        };
    return std::make_shared<IdentificationSystem>(std::move(database), callback, profile);
}

std::optional<std::string> CoreFactory::GetToken() { return Token().Get(); }

void CoreFactory::SetToken(const std::string& token) {
    if (!Token().Set(token)) KLOG_ERR("Unable to move the stored token into its file");
}

std::shared_ptr<IClientManager> CoreFactory::CreateUploadClient(std::weak_ptr<Common::IDataBase> database,
                                                                const Common::CommunicationsInfo& settings) {
    // The client manager keeps only a weak reference to its identity: one object owns both.
    struct UploadClient {
        explicit UploadClient(std::weak_ptr<Common::IDataBase> database)
            : identity(std::make_shared<StoredIdentity>()),
              manager(std::move(database), nullptr, identity, &CoreBase::CheckInitialized) {}
        std::shared_ptr<StoredIdentity> identity;
        ClientManager manager;
    };
    auto client = std::make_shared<UploadClient>(std::move(database));
    client->manager.Set(settings);
    return std::shared_ptr<IClientManager>(client, &client->manager);
}

}  // namespace Korvel::CORE
