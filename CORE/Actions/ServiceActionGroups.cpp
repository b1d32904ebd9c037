#include "CORE/Actions/ServiceActionGroups.h"

#include "CORE/Actions/CoreActionsBase.h"
#include "CORE/Actions/Service/ConfigurationActions.h"
#include "CORE/Actions/Service/FileProviderActions.h"
#include "CORE/Actions/Service/ServiceActions.h"
#include "CORE/Actions/Service/ServiceTrayIconActions.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"

namespace Korvel::CORE {

std::vector<std::unique_ptr<CoreActionsBase>> CreateServiceActionGroups(
    std::weak_ptr<Common::ModuleDependencies> dependencies, Common::ActionPerformerBase::ActionMap& map,
    std::shared_ptr<ICoreCommunicationSystem> communicationSystem,
    const Common::ActionPerformerBase::ActionMapper& mapper,
    std::weak_ptr<IConfigurationManager> configurationManager) {
    std::vector<std::unique_ptr<CoreActionsBase>> groups;
    groups.push_back(
        std::make_unique<ServiceTrayIconActions>(dependencies, map, communicationSystem, mapper, configurationManager));
    groups.push_back(
        std::make_unique<ServiceActions>(dependencies, communicationSystem, map, mapper, configurationManager));
    groups.push_back(
        std::make_unique<ConfigurationActions>(dependencies, communicationSystem, map, mapper, configurationManager));
    groups.push_back(std::make_unique<FileProviderActions>(dependencies, map, mapper, configurationManager));
    return groups;
}

}  // namespace Korvel::CORE
