#include "CORE/Applications/User/UserCoreFactory.h"

#include "CORE/Actions/User/UserActionGroups.h"
#include "CORE/Business/Module.h"

namespace Korvel::CORE {

std::shared_ptr<ICoreModule> UserCoreFactory::CreateCoreModule(std::weak_ptr<Common::ModuleDependencies> dependencies,
                                                               Common::CodeModes codeMode,
                                                               std::weak_ptr<IConfigurationManager> configuration) {
    return std::make_shared<Module>(std::move(dependencies), codeMode, std::move(configuration),
                                    CreateUserActionGroups);
}

}  // namespace Korvel::CORE
