#pragma once

#include "Base/Common/ModuleSystem/IModule.h"

#include <memory>

namespace Korvel::CORE {

class ICoreCommunicationSystem;
class IModuleValidator;

/// The core's own module (product code 0) as the core drives it.
class ICoreModule : public Common::IModule {
public:
    ~ICoreModule() override = default;
    /// Builds the core's action groups and registers their handlers and communication callbacks.
    virtual void InitalizeActions(std::weak_ptr<Common::IModule> self,
                                  std::shared_ptr<ICoreCommunicationSystem> communicationSystem) = 0;
    /// Keeps a shared owner of the validator; from then on unknown codes go to the valid modules.
    virtual void SetModuleValidator(std::shared_ptr<IModuleValidator> validator) = 0;
};

}  // namespace Korvel::CORE
