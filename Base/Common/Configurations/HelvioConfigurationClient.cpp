#include "Base/Common/Configurations/HelvioConfigurationClient.h"

#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "Base/Common/Util/Logger.h"

namespace Korvel::Common::Configurations {

std::shared_ptr<HelvioConfigurationClient> HelvioConfigurationClient::GetInstance() {
    static const auto instance = std::make_shared<HelvioConfigurationClient>();
    return instance;
}

void HelvioConfigurationClient::SetDependencies(std::shared_ptr<ModuleDependencies> dependencies) {
    GetInstance()->KeepDependencies(std::move(dependencies));
}

HelvioConfigurationClient::HelvioConfigurationClient() : HelvioConfigurationClient(Timing()) {}

HelvioConfigurationClient::HelvioConfigurationClient(Timing timing) : HelvioAsyncConfiguration(timing) {
    KLOG_INF("HELVIO Configuration Client started");
}

void HelvioConfigurationClient::KeepDependencies(std::shared_ptr<ModuleDependencies> dependencies) {
    std::lock_guard lock(_dependenciesMutex);
    if (!_dependencies) _dependencies = std::move(dependencies);
}

void HelvioConfigurationClient::UpdateHelvioConfigurations() {
    std::shared_ptr<ModuleDependencies> dependencies;
    {
        std::lock_guard lock(_dependenciesMutex);
        dependencies = _dependencies;
    }
    if (!HasClient() || !dependencies) return;
    ConfigurationMessage message;
    message.code = UPDATE_HELVIO_CONFIGURATION;
    if (const auto& section = dependencies->configuration.helvio)
        message.parameters = static_cast<boost::property_tree::ptree>(*section);
    SendMessageAsync(std::move(message));
}

}  // namespace Korvel::Common::Configurations
