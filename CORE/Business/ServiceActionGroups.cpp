#include "CORE/Business/ServiceActionGroups.h"

#include "CORE/Actions/CoreActionsBase.h"

namespace Korvel::CORE {

std::vector<std::unique_ptr<CoreActionsBase>> CreateServiceActionGroups(
    std::weak_ptr<Common::ModuleDependencies>, Common::ActionPerformerBase::ActionMap&,
    std::shared_ptr<ICoreCommunicationSystem>, const Common::ActionPerformerBase::ActionMapper&,
    std::weak_ptr<IConfigurationManager>) {
    return {};
}

}  // namespace Korvel::CORE
