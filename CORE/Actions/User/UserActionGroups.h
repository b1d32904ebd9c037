#pragma once

#include "Base/Common/ModuleSystem/ActionPerformerBase.h"

#include <memory>
#include <vector>

namespace Korvel::CORE {

class CoreActionsBase;
class ICoreCommunicationSystem;
class IConfigurationManager;

/// The user program's action groups, in creation order (the dialogs, then the tray icons); each
/// inserts its handlers into `map` while it is built.
std::vector<std::unique_ptr<CoreActionsBase>> CreateUserActionGroups(
    std::weak_ptr<Common::ModuleDependencies> dependencies, Common::ActionPerformerBase::ActionMap& map,
    std::shared_ptr<ICoreCommunicationSystem> communicationSystem,
    const Common::ActionPerformerBase::ActionMapper& mapper, std::weak_ptr<IConfigurationManager> configurationManager);

}  // namespace Korvel::CORE
