#pragma once

#include "Base/Common/ModuleSystem/IModule.h"
#include "Base/Common/ModuleSystem/ModuleDependencies.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class wxDynamicLibrary;

namespace Korvel::CORE {

/// One module library: loads the file, binds its entry point, owns the module object it returns
/// and forwards IModule to it while loaded. The library is never unloaded, also after the wrapper
/// is gone.
class IModuleWrapper : public Common::IModule {
public:
    /// Loads the library at `path` (taken verbatim) and makes its module; never throws on a
    /// library that cannot be used: IsLoaded() tells.
    IModuleWrapper(const std::string& path, std::weak_ptr<Common::ModuleDependencies> dependencies);
    ~IModuleWrapper() override;
    IModuleWrapper(const IModuleWrapper&) = delete;
    IModuleWrapper& operator=(const IModuleWrapper&) = delete;

    /// True once the module object exists.
    bool IsLoaded() const { return _loaded.load(); }

    /// The module's action while loaded; otherwise an action carrying only the parameters.
    Common::ModuleAction GetAction(unsigned int actionCode, const Common::ActionParameters& parameters) override;
    /// The module's list while loaded; otherwise empty.
    std::vector<std::string> GetOutputExtensionFiles() override;
    /// The module's code while loaded; otherwise NONE_PRODUCT (100).
    ProductCodes GetProductCode() override;

private:
    /// A handle of the loaded file; null (logged) when it cannot be loaded.
    std::unique_ptr<wxDynamicLibrary> LoadLibrary(const std::string& path);
    /// Calls the entry point; true when it gave a module object.
    bool CreateModuleFromLibrary(std::weak_ptr<Common::ModuleDependencies> dependencies);

    std::unique_ptr<wxDynamicLibrary> _library;
    std::unique_ptr<Common::IModule> _module;
    std::atomic<bool> _loaded{false};
    std::string _path;
};

}  // namespace Korvel::CORE
