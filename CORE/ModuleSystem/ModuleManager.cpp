#include "CORE/ModuleSystem/ModuleManager.h"

#include "Base/Common/Platform/Host/HostClock.h"
#include "Base/Common/Security/TrustedCodeLocation.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/SignalHandling.h"
#include "CORE/ModuleSystem/IModuleWrapper.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/format.hpp>

#include <filesystem>
#include <future>
#include <regex>
#include <stdexcept>
#include <thread>

namespace Korvel::CORE {

namespace fs = std::filesystem;

ModuleManager::ModuleManager(std::weak_ptr<Common::ModuleDependencies> dependencies,
                             std::chrono::milliseconds releaseDelay)
    : _dependencies(std::move(dependencies)), _releaseDelay(releaseDelay) {
    if (_dependencies.expired())
        throw std::runtime_error("Unable to start ModuleManager due ModuleDependencies is not valid");
    FindModules();
}

std::string ModuleManager::GetLibraryExtensionForCurrentPlatform() { return "so"; }

void ModuleManager::FindModules() {
    SetThreadUnhandleCallback();
    const fs::path folder = Common::Paths::ExecutablePath();
    const std::string extension = "." + GetLibraryExtensionForCurrentPlatform();
    const std::regex pattern("Korvel.Agent.*Library" + extension, std::regex::ECMAScript);
    const std::regex excluded("Korvel.Agent.BramletHandler.Library" + extension, std::regex::ECMAScript);

    // The service runs as root: code is taken only from a folder that nobody else can write to. A
    // missing folder is left to the walk, whose error reaches the creator.
    std::error_code error;
    if (fs::exists(folder, error) && !Common::IsTrustedCodeLocation(folder, true)) return;

    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::string entryExtension = boost::algorithm::to_lower_copy(entry.path().extension().string());
        if (entryExtension != extension || std::regex_match(name, excluded)) continue;
        if (!std::regex_match(name, pattern)) continue;
        KLOG_INF(boost::format("Library found: %1%") % name);
        auto wrapper = std::make_shared<IModuleWrapper>(entry.path().string(), _dependencies);
        if (wrapper->IsLoaded())
            InsertModule(std::move(wrapper));
        else
            KLOG_ERR(boost::format(" Error loading %s ") % entry.path().string());
    }
}

void ModuleManager::InsertModule(std::shared_ptr<IModuleWrapper> wrapper) {
    if (!wrapper) return;
    const ProductCodes code = wrapper->GetProductCode();
    if (_modules.contains(code)) return;  // the first library of a product wins; this one is dropped
    _modules.emplace(code, std::move(wrapper));
    KLOG_INF(boost::format("Module created: %d") % static_cast<int>(code));
}

std::vector<ProductCodes> ModuleManager::GetLoadedIds() const {
    std::vector<ProductCodes> codes;
    for (const auto& [code, module] : _modules) codes.push_back(code);
    return codes;
}

std::weak_ptr<Common::IModule> ModuleManager::GetModuleObject(ProductCodes code) const {
    const auto found = _modules.find(code);
    if (found == _modules.end()) return {};
    return found->second;
}

std::vector<std::weak_ptr<Common::IModule>> ModuleManager::GetLoadedModules() const {
    std::vector<std::weak_ptr<Common::IModule>> modules;
    for (const auto& [code, module] : _modules) modules.emplace_back(module);
    return modules;
}

ModuleManager::~ModuleManager() {
    KLOG_ENTER();
    // A real-time deadline: the release threads are real threads whatever clock the agent reads.
    const Common::Platform::Host::HostClock realClock;
    const auto deadline = realClock.SteadyNow() + _releaseDelay;
    // Each release thread drops its module only after the map is empty, so every module object is
    // destroyed on its own release thread and one slow destructor delays none of the others.
    std::promise<void> clearedPromise;
    std::shared_future<void> cleared = clearedPromise.get_future().share();
    std::vector<std::future<void>> releases;
    for (const auto& [code, module] : _modules) {
        std::promise<void> taken;
        auto takenFuture = taken.get_future();
        releases.push_back(std::async(std::launch::async, [weak = std::weak_ptr<Common::IModule>(module),
                                                           taken = std::move(taken), cleared]() mutable {
            auto strong = weak.lock();
            taken.set_value();
            if (!strong) return;
            const int productCode = static_cast<int>(strong->GetProductCode());
            Common::Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(),
                                                              "DeleterModule" + std::to_string(productCode));
            KLOG_INF(boost::format("About to release module %1%") % productCode);
            cleared.wait();
            strong.reset();
            KLOG_INF(boost::format("Module %1% has been released") % productCode);
        }));
        takenFuture.wait();
    }
    _modules.clear();
    clearedPromise.set_value();
    for (auto& release : releases)
        if (release.wait_until(deadline) != std::future_status::ready) KLOG_ERR("Timeout unloading module");
    KLOG_EXIT();
    for (auto& release : releases) release.wait();
}

}  // namespace Korvel::CORE
