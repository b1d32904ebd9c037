#include "CORE/ModuleSystem/IModuleWrapper.h"

#include "Base/Common/Security/TrustedCodeLocation.h"
#include "Base/Common/Util/Logger.h"

#include <wx/dynlib.h>
#include <boost/format.hpp>

namespace Korvel::CORE {

namespace fs = std::filesystem;

IModuleWrapper::IModuleWrapper(const std::string& path, std::weak_ptr<Common::ModuleDependencies> dependencies)
    : _path(path) {
    _library = LoadLibrary(path);
    if (!_library) return;
    KLOG_DET(boost::format(" %s was found, loading module form library") % path);
    if (CreateModuleFromLibrary(std::move(dependencies))) {
        _loaded = true;
        KLOG_DET(boost::format(" %s was fully loaded") % path);
    } else {
        KLOG_DBG(boost::format(" %s wasn't loaded") % path);
    }
}

IModuleWrapper::~IModuleWrapper() {
    KLOG_ENTER();
    KLOG_INF(boost::format(">>name %s") % _path);
    if (_loaded && _module) {
        KLOG_DBG(boost::format("Releasing module %s") % _path);
        _module.reset();
    } else {
        KLOG_DET(boost::format("Skipping release module %s") % _path);
    }
    // The library stays mapped for the rest of the process: code of the module (static objects,
    // threads it left behind) may still run.
    if (_library) _library->Detach();
    KLOG_EXIT();
}

std::unique_ptr<wxDynamicLibrary> IModuleWrapper::LoadLibrary(const std::string& path) {
    if (!Common::IsTrustedCodeLocation(path, false)) return nullptr;
    auto library = std::make_unique<wxDynamicLibrary>();
    if (!library->Load(wxString::FromUTF8(path.c_str()), wxDL_VERBATIM | wxDL_NOW | wxDL_QUIET)) {
        KLOG_ERR(boost::format("Unable to load %s wxDynamicLibrary load return false") % path);
        return nullptr;
    }
    return library;
}

bool IModuleWrapper::CreateModuleFromLibrary(std::weak_ptr<Common::ModuleDependencies> dependencies) {
    const wxString symbol(Common::MODULE_ENTRY_POINT_NAME);
    if (!_library->HasSymbol(symbol)) {
        KLOG_ERR("Module doesn't have the needed symbol");
        return false;
    }
    bool found = false;
    void* address = _library->GetSymbol(symbol, &found);
    if (!found || address == nullptr) {
        KLOG_ERR("Module wasn't able to load symbol");
        return false;
    }
    const auto entryPoint = reinterpret_cast<Common::ModuleEntryPoint>(address);
    _module.reset(entryPoint(std::move(dependencies)));
    return _module != nullptr;
}

Common::ModuleAction IModuleWrapper::GetAction(unsigned int actionCode, const Common::ActionParameters& parameters) {
    if (_loaded) return _module->GetAction(actionCode, parameters);
    return Common::ModuleAction(parameters);
}

std::vector<std::string> IModuleWrapper::GetOutputExtensionFiles() {
    if (_loaded) return _module->GetOutputExtensionFiles();
    return {};
}

ProductCodes IModuleWrapper::GetProductCode() {
    if (_loaded) return _module->GetProductCode();
    return NONE_PRODUCT;
}

}  // namespace Korvel::CORE
