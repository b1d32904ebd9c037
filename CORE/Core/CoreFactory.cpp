#include "CORE/Core/CoreFactory.h"

#include "CORE/Business/ConfigurationManager.h"
#include "CORE/Business/IConfigurationManager.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"
#include "CORE/Core/ICoreModule.h"

#include <stdexcept>

namespace Korvel::CORE {

namespace {

[[noreturn]] void NotBuiltIn(const char* name) {
    throw std::logic_error(std::string(name) + " is not part of this program yet");
}

}  // namespace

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
    std::weak_ptr<Common::IDataBase>, Common::CodeModes, std::weak_ptr<Common::IIdentificationSystem>) {
    NotBuiltIn("CommunicationSystem");
}

std::shared_ptr<ICoreModule> CoreFactory::CreateCoreModule(std::weak_ptr<Common::ModuleDependencies>,
                                                           Common::CodeModes, std::weak_ptr<IConfigurationManager>) {
    NotBuiltIn("Module");
}

std::shared_ptr<Common::IIdentificationSystem> CoreFactory::CreateIdentificationSystem(std::weak_ptr<Common::IDataBase>,
                                                                                      ChangeCallback, std::uint64_t) {
    NotBuiltIn("IdentificationSystem");
}

std::optional<std::string> CoreFactory::GetToken() { NotBuiltIn("Token"); }

void CoreFactory::SetToken(const std::string&) { NotBuiltIn("Token"); }

std::shared_ptr<IClientManager> CoreFactory::CreateUploadClient(std::weak_ptr<Common::IDataBase>,
                                                                const Common::CommunicationsInfo&) {
    NotBuiltIn("ClientManager");
}

}  // namespace Korvel::CORE
