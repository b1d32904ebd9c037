#pragma once

#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/ModuleSystem/CodeModes.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"
#include "Base/Common/ModuleSystem/IModule.h"

#include <memory>

namespace Korvel::Common {

class IDataBase;

/// What the core hands every module: weak references to its interfaces, a copy of the
/// configuration and the kind of process. The core owns it; modules keep a weak reference.
class ModuleDependencies {
public:
    /// Copies the seven values.
    ModuleDependencies(std::weak_ptr<IActionSystem> actionSystem, AgentConfigurationInfo configuration,
                       std::weak_ptr<IDataBase> database, std::weak_ptr<ICommunicationSystem> communicationSystem,
                       std::weak_ptr<IModule> coreModule, std::weak_ptr<IIdentificationSystem> identificationSystem,
                       CodeModes codeMode)
        : actionSystem(std::move(actionSystem)),
          configuration(std::move(configuration)),
          database(std::move(database)),
          communicationSystem(std::move(communicationSystem)),
          coreModule(std::move(coreModule)),
          identificationSystem(std::move(identificationSystem)),
          codeMode(codeMode) {}

    std::weak_ptr<IActionSystem> actionSystem;
    /// Replaced by the core whenever a new configuration is applied.
    AgentConfigurationInfo configuration;
    std::weak_ptr<IDataBase> database;
    std::weak_ptr<ICommunicationSystem> communicationSystem;
    /// Empty until the core's own module exists.
    std::weak_ptr<IModule> coreModule;
    std::weak_ptr<IIdentificationSystem> identificationSystem;
    CodeModes codeMode;
};

}  // namespace Korvel::Common
