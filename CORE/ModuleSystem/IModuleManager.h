#pragma once

#include "Base/Common/ActionSystem/ProductCodes.h"
#include "Base/Common/ModuleSystem/IModule.h"

#include <memory>
#include <vector>

namespace Korvel::CORE {

/// The loaded module libraries, one module per product code.
class IModuleManager {
public:
    virtual ~IModuleManager() = default;
    /// Product codes of the loaded modules, ascending.
    virtual std::vector<ProductCodes> GetLoadedIds() const = 0;
    /// The module of that code; empty when none is loaded.
    virtual std::weak_ptr<Common::IModule> GetModuleObject(ProductCodes code) const = 0;
    /// The loaded modules, in ascending order of product code.
    virtual std::vector<std::weak_ptr<Common::IModule>> GetLoadedModules() const = 0;
};

}  // namespace Korvel::CORE
