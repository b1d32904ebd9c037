#pragma once

#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/ModuleSystem/CodeModes.h"
#include "Base/Common/ModuleSystem/ModuleDependencies.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Korvel::Common {
class IDataBase;
}

namespace Korvel::CORE {

class IClientManager;
class ICoreCommunicationSystem;
class ICoreModule;
class IConfigurationManager;

/// What the identification system tells the core about the agent's identity.
enum class IdentificationChange : int {
    SmBiosChanged = 0,
    IdUpdated = 1,
    HardwareHashChanged = 2,
    TokenChanged = 3,
};

/// The classes a core creates by name, one entry each. The defaults build the real classes.
class CoreFactory {
public:
    /// Called with the change's number (values above 3 are possible and mean nothing).
    using ChangeCallback = std::function<void(int change)>;

    virtual ~CoreFactory() = default;

    virtual std::shared_ptr<IConfigurationManager> CreateConfigurationManager(
        std::weak_ptr<Common::IDataBase> database, std::optional<Common::AgentConfigurationInfo> initial);
    /// The stored profile id ("CONFIGURATION_MANAGER"/"CORE_CURRENT_PROFILE_ID"), none when absent.
    virtual std::optional<std::int64_t> GetStoredProfileId(IConfigurationManager& manager);
    virtual std::shared_ptr<ICoreCommunicationSystem> CreateCommunicationSystem(
        std::weak_ptr<Common::IDataBase> database, Common::CodeModes codeMode,
        std::weak_ptr<Common::IIdentificationSystem> identification);
    virtual std::shared_ptr<ICoreModule> CreateCoreModule(std::weak_ptr<Common::ModuleDependencies> dependencies,
                                                          Common::CodeModes codeMode,
                                                          std::weak_ptr<IConfigurationManager> configuration);
    /// Builds the identity at once; it may call `onChange` before it returns.
    virtual std::shared_ptr<Common::IIdentificationSystem> CreateIdentificationSystem(
        std::weak_ptr<Common::IDataBase> database, ChangeCallback onChange, std::uint64_t profile);
    /// The token of the token file, none when absent.
    virtual std::optional<std::string> GetToken();
    /// Writes the token file.
    virtual void SetToken(const std::string& token);
    /// The client that uploads the out folder where no service communication system runs (the
    /// one-shot inventory mode), over that mode's database and communication settings.
    virtual std::shared_ptr<IClientManager> CreateUploadClient(std::weak_ptr<Common::IDataBase> database,
                                                               const Common::CommunicationsInfo& settings);
};

}  // namespace Korvel::CORE
