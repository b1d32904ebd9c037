#pragma once

#include "Base/Common/Configurations/HelvioAsyncConfiguration.h"

#include <memory>

namespace Korvel::Common {
class ModuleDependencies;
}

namespace Korvel::Common::Configurations {

/// The process's sender of remote-support configuration updates to the local configuration service.
class HelvioConfigurationClient : public HelvioAsyncConfiguration<ConfigurationMessage, ConfigurationResponse> {
public:
    /// The singleton, created on first use; it lives until the process ends.
    static std::shared_ptr<HelvioConfigurationClient> GetInstance();
    /// Stores the module dependencies in the singleton; the first call wins.
    static void SetDependencies(std::shared_ptr<ModuleDependencies> dependencies);

    HelvioConfigurationClient();
    explicit HelvioConfigurationClient(Timing timing);
    /// Stores the dependencies unless some are stored already.
    void KeepDependencies(std::shared_ptr<ModuleDependencies> dependencies);
    /// Queues a 3101 message with the "helvio" section of the dependencies' configuration (none
    /// when absent); nothing before StartClient or without dependencies.
    void UpdateHelvioConfigurations();

private:
    std::mutex _dependenciesMutex;
    std::shared_ptr<ModuleDependencies> _dependencies;
};

}  // namespace Korvel::Common::Configurations
