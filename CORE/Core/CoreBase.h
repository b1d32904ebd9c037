#pragma once

#include "Base/Common/ActionSystem/ModuleAction.h"
#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Base/Common/ModuleSystem/CodeModes.h"
#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "CORE/Core/CoreFactory.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace Korvel::CORE {

class ActionSystem;
class DataBase;
class ICoreCommunicationSystem;
class ICoreModule;
class IConfigurationManager;
class IModuleValidator;
class RegisterManager;

/// Base of every core: owns all managers, offers the building steps of a start sequence, turns
/// stored schedules back into functions, reacts to identity changes, registration answers and the
/// server's deprovisioning, and tears everything down in a fixed order. Collaborators get weak
/// references only.
class CoreBase {
public:
    /// true: the service flavour (code mode 0), false: the user flavour (code mode 1). The factory
    /// creates the classes the core builds by name.
    explicit CoreBase(bool asService, std::shared_ptr<CoreFactory> factory = std::make_shared<CoreFactory>());
    virtual ~CoreBase();
    CoreBase(const CoreBase&) = delete;
    CoreBase& operator=(const CoreBase&) = delete;

    /// Runs PostStart() on the start thread; call once.
    bool Start();
    /// Stopping banner, stop flag, SIGTERM to the other agent processes.
    bool Stop();
    /// Whether a start sequence of this process has ended.
    static bool CheckInitialized() { return _fullyInitialized.load(); }

    /// The function that runs a stored schedule of `actionCode`; empty when nothing answers it.
    Common::ModuleAction::Function ActionResolver(unsigned int actionCode, Common::ActionParameters& parameters);
    void OnChangedSystemIdentificationCallback(int change);
    void OnAgentRegisterCallback(bool accepted);
    /// The server answered HTTP 410: uninstall through the asset-inventory module, or later.
    void HandleServerDeprovisionedAgent();
    /// A user session registered with the service's IPC endpoint (on that endpoint's thread): the
    /// asset-inventory module's survey check (1069) runs once for it, asynchronously, when that
    /// module is valid.
    void OnNewUserSession(std::uint64_t sessionId);
    /// Deletes the database file and ends the process with status 1.
    [[noreturn]] void RestartDataBase();

protected:
    virtual void CreateCoreModule();
    virtual void InitializeDataBase() = 0;
    virtual void PostStart() = 0;
    virtual Common::ModuleAction::Function ResolveCoreAction(unsigned int actionCode,
                                                             const Common::ActionParameters& parameters) = 0;
    virtual void WriteStartedDebugMessage();

    void WriteStartDebugMessage();
    void CreateModuleDependecies();
    void CreateServiceModuleDependencies();
    void AddCoreModuleToModuleDependencies();
    std::shared_ptr<IModuleValidator> CreateModuleSystem();
    void UpdateModuleDependenciesConfiguration();
    void LoadSchedulesInScheduler();
    void UpdateInitFlagInDB();
    /// The destructor's work; a derived destructor calls it first, so that the start thread never
    /// runs in a half-destroyed object. Runs once.
    void TearDown();

    /// The validator and the core module as other threads (410 answers, identity changes) read them.
    std::shared_ptr<IModuleValidator> Validator() const;
    std::shared_ptr<ICoreModule> CoreModule() const;
    void SetValidator(std::shared_ptr<IModuleValidator> validator);

    static std::atomic<bool> _fullyInitialized;

    std::shared_ptr<CoreFactory> _factory;
    std::shared_ptr<IConfigurationManager> _configurationManager;
    std::unique_ptr<RegisterManager> _registerManager;
    std::shared_ptr<ICoreCommunicationSystem> _communicationSystem;
    std::unique_ptr<Common::AgentConfigurationInfo> _agentConfiguration;
    std::shared_ptr<std::atomic<bool>> _stopFlag;
    Common::CodeModes _codeMode;
    std::mutex _guardMutex;
    std::shared_ptr<DataBase> _dataBase;
    std::shared_ptr<ActionSystem> _actionSystem;
    std::shared_ptr<Common::IIdentificationSystem> _identificationSystem;
    std::shared_ptr<Common::ModuleDependencies> _moduleDependencies;
    std::shared_ptr<IModuleValidator> _moduleValidator;
    std::shared_ptr<ICoreModule> _coreModule;
    std::thread _startThread;
    std::atomic<bool> _pendingDeprovision{false};

private:
    /// Guards _moduleValidator and _coreModule, which the start thread sets while others read them.
    mutable std::mutex _sharedMembersMutex;
    bool _tornDown = false;
};

}  // namespace Korvel::CORE
