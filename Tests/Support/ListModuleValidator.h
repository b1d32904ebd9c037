#pragma once

#include "Base/Common/ModuleSystem/IModule.h"
#include "CORE/ModuleSystem/IModuleValidator.h"

#include <memory>
#include <utility>
#include <vector>

namespace Korvel::Testing {

/// A module gate over plug-ins the test lists, in its order.
class ListValidator : public Korvel::CORE::IModuleValidator {
public:
    std::vector<std::pair<ProductCodes, std::weak_ptr<Korvel::Common::IModule>>> valid;

    std::weak_ptr<Korvel::Common::IModule> GetValidModule(ProductCodes code) override {
        for (const auto& [product, module] : valid)
            if (product == code) return module;
        return {};
    }
    std::weak_ptr<Korvel::Common::IModule> GetLoadedModule(ProductCodes code) override { return GetValidModule(code); }
    bool IsModuleValid(ProductCodes code) override { return !GetValidModule(code).expired(); }
    bool IsLoadedModule(ProductCodes code) override { return IsModuleValid(code); }
    std::vector<std::weak_ptr<Korvel::Common::IModule>> GetValidModules() override {
        std::vector<std::weak_ptr<Korvel::Common::IModule>> modules;
        for (const auto& entry : valid) modules.push_back(entry.second);
        return modules;
    }
    void Set(const std::vector<ProductCodes>&) override {}
};

}  // namespace Korvel::Testing
