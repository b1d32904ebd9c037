#include "CORE/ModuleSystem/ModuleValidator.h"

#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <algorithm>
#include <future>
#include <thread>

namespace Korvel::CORE {

namespace {

bool Contains(const std::vector<ProductCodes>& codes, ProductCodes code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

/// Products whose missing enablement is never reported.
bool IsSilentlyUnconfigured(ProductCodes code) {
    return code == VOLTARO || code == PATCHRO || code == METERIX || code == HELVIO;
}

}  // namespace

ModuleValidator::ModuleValidator(std::unique_ptr<IModuleManager>&& loader, std::chrono::milliseconds releaseMaxWait)
    : _loader(std::move(loader)), _releaseMaxWait(releaseMaxWait) {}

ModuleValidator::~ModuleValidator() {
    KLOG_ENTER();
    std::unique_ptr<IModuleManager> loader;
    {
        std::lock_guard lock(_mutex);
        _enabledCodes.clear();
        _loadedCodes.clear();
        loader = std::move(_loader);
    }
    auto release = std::async(std::launch::async, [loader = std::move(loader)]() mutable {
        Common::Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), "ValidatorDeleter");
        loader.reset();
    });
    if (release.wait_for(_releaseMaxWait) != std::future_status::ready) KLOG_ERR("Timeout releasing moduleManager");
    release.wait();
    KLOG_EXIT();
}

bool ModuleValidator::IsLoaded(ProductCodes code) {
    _loadedCodes = _loader ? _loader->GetLoadedIds() : std::vector<ProductCodes>{};
    return IsLoadedCached(code);
}

bool ModuleValidator::IsLoadedCached(ProductCodes code) const {
    if (Contains(_loadedCodes, code)) return true;
    KLOG_WRN(boost::format("%1%(%2%) module is not loaded") % GetModuleName(code) % static_cast<int>(code));
    return false;
}

bool ModuleValidator::IsUnconfiguredModuleReported(ProductCodes code) const { return Contains(_reportedCodes, code); }

bool ModuleValidator::IsConfigured(ProductCodes code) {
    if (Contains(_enabledCodes, code)) return true;
    if (IsUnconfiguredModuleReported(code)) return false;
    if (!IsSilentlyUnconfigured(code)) {
        const auto message =
            boost::format("%1%(%2%) module is not configured") % GetModuleName(code) % static_cast<int>(code);
        if (code == DELVAR)
            KLOG_VER(message);
        else
            KLOG_WRN(message);
    }
    _reportedCodes.push_back(code);
    return false;
}

bool ModuleValidator::IsModuleValid(ProductCodes code) {
    std::lock_guard lock(_mutex);
    return IsLoaded(code) && IsConfigured(code);
}

bool ModuleValidator::IsModuleValidCached(ProductCodes code) {
    std::lock_guard lock(_mutex);
    return IsLoadedCached(code) && IsConfigured(code);
}

bool ModuleValidator::IsLoadedModule(ProductCodes code) {
    std::lock_guard lock(_mutex);
    return IsLoaded(code);
}

std::weak_ptr<Common::IModule> ModuleValidator::GetValidModule(ProductCodes code) {
    KLOG_ENTER();
    std::weak_ptr<Common::IModule> module;
    {
        std::lock_guard lock(_mutex);
        if (IsLoaded(code) && IsConfigured(code)) module = _loader->GetModuleObject(code);
    }
    KLOG_EXIT();
    return module;
}

std::weak_ptr<Common::IModule> ModuleValidator::GetLoadedModule(ProductCodes code) {
    KLOG_DBG(">>");
    std::weak_ptr<Common::IModule> module;
    {
        std::lock_guard lock(_mutex);
        if (IsLoaded(code)) module = _loader->GetModuleObject(code);
    }
    KLOG_DBG("<<");
    return module;
}

std::vector<std::weak_ptr<Common::IModule>> ModuleValidator::GetValidModules() {
    KLOG_ENTER();
    std::vector<std::weak_ptr<Common::IModule>> valid;
    {
        std::lock_guard lock(_mutex);
        if (_loader) {
            auto modules = _loader->GetLoadedModules();
            _loadedCodes = _loader->GetLoadedIds();
            for (auto& weak : modules) {
                const auto module = weak.lock();
                if (module && IsLoadedCached(module->GetProductCode()) && IsConfigured(module->GetProductCode()))
                    valid.push_back(std::move(weak));
            }
        }
    }
    KLOG_EXIT();
    return valid;
}

void ModuleValidator::Set(const std::vector<ProductCodes>& enabledCodes) {
    std::lock_guard lock(_mutex);
    _enabledCodes = enabledCodes;
    _reportedCodes.clear();
}

}  // namespace Korvel::CORE
