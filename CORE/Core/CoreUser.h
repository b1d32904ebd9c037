#pragma once

#include "CORE/Core/CoreBase.h"

#include <chrono>
#include <string>

namespace Korvel::CORE {

/// The core of the user process: its own module tables, the configuration the service handed
/// over, and a start sequence of eleven steps on the start thread that talks to the service over
/// IPC, loads the plug-ins, initialises the asset-inventory and metering modules and asks for the
/// tray icon.
class CoreUser : public CoreBase {
public:
    /// The wait before each attempt to find a module to initialise.
    static constexpr std::chrono::seconds MODULE_ATTEMPT_SLEEP{5};
    /// The attempts per module; after them the process ends (SIGTERM).
    static constexpr int MODULE_ATTEMPTS = 5;

    /// Builds the core as user over the profile text `configuration` (JSON); opens the databases.
    explicit CoreUser(std::string configuration,
                      std::shared_ptr<CoreFactory> factory = std::make_shared<CoreFactory>());
    ~CoreUser() override;

    /// The configuration manager (tests and the user actions read it).
    std::shared_ptr<IConfigurationManager> ConfigurationManager() const { return _configurationManager; }

protected:
    void InitializeDataBase() override;
    void PostStart() override;
    Common::ModuleAction::Function ResolveCoreAction(unsigned int actionCode,
                                                     const Common::ActionParameters& parameters) override;
    void WriteStartedDebugMessage() override;

    void CreateAndConfigureModules();
    void SendInitActionToModules();
    void CreateFirstTimeActions();
    void OnUpdateTrayIconStatus();
    /// The core's private database: in memory, empty at every start.
    std::string GetConnectionString() const;
};

}  // namespace Korvel::CORE
