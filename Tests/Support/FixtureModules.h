#pragma once

#include "Base/Common/ModuleSystem/IModule.h"
#include "CORE/ModuleSystem/IModuleManager.h"

#include <map>
#include <memory>
#include <vector>

namespace Korvel::Testing {

/// The loader seam of the module gate: the modules a test hands in, all counted as loaded.
class FixtureModules : public Korvel::CORE::IModuleManager {
public:
    void Add(ProductCodes code, std::shared_ptr<Korvel::Common::IModule> module) { _modules[code] = std::move(module); }
    std::vector<ProductCodes> GetLoadedIds() const override {
        std::vector<ProductCodes> codes;
        for (const auto& [code, module] : _modules) codes.push_back(code);
        return codes;
    }
    std::weak_ptr<Korvel::Common::IModule> GetModuleObject(ProductCodes code) const override {
        const auto found = _modules.find(code);
        return found == _modules.end() ? std::weak_ptr<Korvel::Common::IModule>() : found->second;
    }
    std::vector<std::weak_ptr<Korvel::Common::IModule>> GetLoadedModules() const override {
        std::vector<std::weak_ptr<Korvel::Common::IModule>> modules;
        for (const auto& [code, module] : _modules) modules.emplace_back(module);
        return modules;
    }

private:
    std::map<ProductCodes, std::shared_ptr<Korvel::Common::IModule>> _modules;
};

}  // namespace Korvel::Testing
