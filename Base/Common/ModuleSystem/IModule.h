#pragma once

#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/ActionSystem/ModuleAction.h"
#include "Base/Common/ActionSystem/ProductCodes.h"

#include <memory>
#include <string>
#include <vector>

namespace Korvel::Common {

class ModuleDependencies;

/// A module as the core sees it: the core's own module, a loaded plug-in, or the core's wrapper
/// around a plug-in library.
class IModule {
public:
    virtual ~IModule() = default;
    /// The action that runs the handler of the code with a copy of the parameters; without a
    /// handler the action has no function.
    virtual ModuleAction GetAction(unsigned int actionCode, const ActionParameters& parameters) = 0;
    /// Extensions of the documents the module puts into the out folder (".jsontabulo", ...).
    virtual std::vector<std::string> GetOutputExtensionFiles() = 0;
    /// The module's product; constant for the object's life.
    virtual ProductCodes GetProductCode() = 0;
};

/// Name of the unmangled function every plug-in library exports.
inline constexpr const char* MODULE_ENTRY_POINT_NAME = "GetAgentModuleObject";

/// Type of that function: a new module object, owned by the caller.
using ModuleEntryPoint = IModule* (*)(std::weak_ptr<ModuleDependencies> dependencies);

}  // namespace Korvel::Common
