#pragma once

#include "Base/Common/ActionSystem/ProductCodes.h"
#include "Base/Common/ModuleSystem/IModule.h"

#include <memory>
#include <vector>

namespace Korvel::CORE {

/// The gate to the loaded modules: a module is valid when its library is loaded and the
/// configuration profile enables its product.
class IModuleValidator {
public:
    virtual ~IModuleValidator() = default;
    /// The module of `code` when it is valid; otherwise empty.
    virtual std::weak_ptr<Common::IModule> GetValidModule(ProductCodes code) = 0;
    /// The module of `code` when it is loaded, enabled or not; otherwise empty.
    virtual std::weak_ptr<Common::IModule> GetLoadedModule(ProductCodes code) = 0;
    virtual bool IsModuleValid(ProductCodes code) = 0;
    virtual bool IsLoadedModule(ProductCodes code) = 0;
    /// The valid modules, ascending product code.
    virtual std::vector<std::weak_ptr<Common::IModule>> GetValidModules() = 0;
    /// Replaces the enabled products and re-arms the "not configured" message of every code.
    virtual void Set(const std::vector<ProductCodes>& enabledCodes) = 0;
};

}  // namespace Korvel::CORE
