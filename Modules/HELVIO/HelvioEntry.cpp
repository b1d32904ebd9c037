// The plug-in's one exported function, looked up by name (MODULE_ENTRY_POINT_NAME) by the loader.
#include "Base/Common/ModuleSystem/IModule.h"
#include "Modules/HELVIO/HelvioModule.h"

extern "C" __attribute__((visibility("default"))) Korvel::Common::IModule* GetAgentModuleObject(
    std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies) {
    // A throwing constructor releases the memory; the exception goes to the loader.
    return new Korvel::Helvio::HelvioModule(dependencies);
}
