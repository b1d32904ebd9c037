#pragma once

#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "CORE/ModuleSystem/IModuleManager.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace Korvel::CORE {

class IModuleWrapper;

/// Finds the module libraries beside the executable ("Korvel.Agent.*Library.so"), loads each through
/// a wrapper and keeps the first module of each product code. Its destructor releases the modules,
/// each on a thread of its own. The map changes only in the constructor and the destructor, so the
/// queries take no lock.
class ModuleManager : public IModuleManager {
public:
    /// How long the destructor waits for all release threads together before it logs a time-out.
    static constexpr std::chrono::milliseconds RELEASE_DELAY{500};

    /// Loads every usable library; throws std::runtime_error when `dependencies` has expired, and
    /// lets errors of the folder walk through.
    explicit ModuleManager(std::weak_ptr<Common::ModuleDependencies> dependencies,
                           std::chrono::milliseconds releaseDelay = RELEASE_DELAY);
    ~ModuleManager() override;
    ModuleManager(const ModuleManager&) = delete;
    ModuleManager& operator=(const ModuleManager&) = delete;

    std::vector<ProductCodes> GetLoadedIds() const override;
    std::weak_ptr<Common::IModule> GetModuleObject(ProductCodes code) const override;
    std::vector<std::weak_ptr<Common::IModule>> GetLoadedModules() const override;

    /// "so" here, "dylib" on macOS.
    static std::string GetLibraryExtensionForCurrentPlatform();

private:
    void FindModules();
    void InsertModule(std::shared_ptr<IModuleWrapper> wrapper);

    std::map<ProductCodes, std::shared_ptr<Common::IModule>> _modules;
    std::weak_ptr<Common::ModuleDependencies> _dependencies;
    std::chrono::milliseconds _releaseDelay;
};

}  // namespace Korvel::CORE
