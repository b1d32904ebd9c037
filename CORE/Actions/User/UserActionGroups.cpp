#include "CORE/Actions/User/UserActionGroups.h"

#include "CORE/Actions/User/UserActions.h"
#include "CORE/Actions/User/UserTrayIconActions.h"

namespace Korvel::CORE {

std::vector<std::unique_ptr<CoreActionsBase>> CreateUserActionGroups(
    std::weak_ptr<Common::ModuleDependencies> dependencies, Common::ActionPerformerBase::ActionMap& map,
    std::shared_ptr<ICoreCommunicationSystem> communicationSystem,
    const Common::ActionPerformerBase::ActionMapper& mapper,
    std::weak_ptr<IConfigurationManager> configurationManager) {
    std::vector<std::unique_ptr<CoreActionsBase>> groups;
    groups.push_back(
        std::make_unique<UserActions>(dependencies, communicationSystem, map, mapper, configurationManager));
    groups.push_back(
        std::make_unique<UserTrayIconActions>(dependencies, map, communicationSystem, mapper, configurationManager));
    return groups;
}

}  // namespace Korvel::CORE
