#pragma once

#include "CORE/ModuleSystem/IModuleManager.h"
#include "CORE/ModuleSystem/IModuleValidator.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace Korvel::CORE {

/// The module gate over a module loader it owns alone. Its operations run on several threads; one
/// mutex guards its three lists in every operation. Destroying it releases the modules.
class ModuleValidator : public IModuleValidator {
public:
    /// How long the destructor waits for the loader's release before it logs a time-out.
    static constexpr std::chrono::milliseconds RELEASE_MAX_WAIT{2500};

    /// Takes the loader; no module is valid until Set is called.
    explicit ModuleValidator(std::unique_ptr<IModuleManager>&& loader,
                             std::chrono::milliseconds releaseMaxWait = RELEASE_MAX_WAIT);
    ~ModuleValidator() override;
    ModuleValidator(const ModuleValidator&) = delete;
    ModuleValidator& operator=(const ModuleValidator&) = delete;

    std::weak_ptr<Common::IModule> GetValidModule(ProductCodes code) override;
    std::weak_ptr<Common::IModule> GetLoadedModule(ProductCodes code) override;
    bool IsModuleValid(ProductCodes code) override;
    /// The same test against the loaded codes of the last refresh.
    bool IsModuleValidCached(ProductCodes code);
    bool IsLoadedModule(ProductCodes code) override;
    std::vector<std::weak_ptr<Common::IModule>> GetValidModules() override;
    void Set(const std::vector<ProductCodes>& enabledCodes) override;

private:
    // Callers hold _mutex.
    bool IsLoaded(ProductCodes code);
    bool IsLoadedCached(ProductCodes code) const;
    bool IsConfigured(ProductCodes code);
    bool IsUnconfiguredModuleReported(ProductCodes code) const;

    std::mutex _mutex;
    std::vector<ProductCodes> _enabledCodes;
    std::vector<ProductCodes> _loadedCodes;
    std::vector<ProductCodes> _reportedCodes;
    std::unique_ptr<IModuleManager> _loader;
    std::chrono::milliseconds _releaseMaxWait;
};

}  // namespace Korvel::CORE
