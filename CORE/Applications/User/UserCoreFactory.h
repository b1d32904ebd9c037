#pragma once

#include "CORE/Core/CoreFactory.h"

namespace Korvel::CORE {

/// The user program's factory: its core module holds the user action groups.
class UserCoreFactory : public CoreFactory {
public:
    std::shared_ptr<ICoreModule> CreateCoreModule(std::weak_ptr<Common::ModuleDependencies> dependencies,
                                                  Common::CodeModes codeMode,
                                                  std::weak_ptr<IConfigurationManager> configuration) override;
};

}  // namespace Korvel::CORE
