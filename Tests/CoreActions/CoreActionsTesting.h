#pragma once

#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "CORE/ActionSystem/ActionSystem.h"
#include "CORE/Actions/CoreActionsBase.h"
#include "CORE/Actions/ServiceActionGroups.h"
#include "CORE/Business/Module.h"
#include "CORE/ModuleSystem/IModuleManager.h"
#include "CORE/ModuleSystem/ModuleValidator.h"
#include "Tests/CoreDataAccess/CoreDataBaseFactory.h"
#include "Tests/Support/FakeCommunicationSystem.h"
#include "Tests/Support/FakeConfigurationManager.h"
#include "Tests/Support/FakeIdentificationSystem.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/MockModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// Plug-in modules the test hands to the real module gate, by product code.
class PluginShelf : public CORE::IModuleManager {
public:
    void Add(ProductCodes code, std::shared_ptr<Common::IModule> module) { _modules[code] = std::move(module); }
    std::vector<ProductCodes> GetLoadedIds() const override {
        std::vector<ProductCodes> codes;
        for (const auto& [code, module] : _modules) codes.push_back(code);
        return codes;
    }
    std::weak_ptr<Common::IModule> GetModuleObject(ProductCodes code) const override {
        const auto found = _modules.find(code);
        return found == _modules.end() ? std::weak_ptr<Common::IModule>() : found->second;
    }
    std::vector<std::weak_ptr<Common::IModule>> GetLoadedModules() const override {
        std::vector<std::weak_ptr<Common::IModule>> modules;
        for (const auto& [code, module] : _modules) modules.emplace_back(module);
        return modules;
    }

private:
    std::map<ProductCodes, std::shared_ptr<Common::IModule>> _modules;
};

/// Codes of the actions that ran, as a worker reports them.
class RunLog {
public:
    void Add(unsigned code) {
        std::lock_guard lock(_mutex);
        _codes.push_back(code);
        _changed.notify_all();
    }
    std::vector<unsigned> Codes() const {
        std::lock_guard lock(_mutex);
        return _codes;
    }
    /// Waits (real time, a bound for a broken test only) until `count` runs were recorded.
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, std::chrono::seconds(20), [&] { return _codes.size() >= count; });
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<unsigned> _codes;
};

/// The core module over the real action system and the service database of a test root, with the
/// communication facade, the identification and the configuration manager faked at their seams.
class CoreActionsFixture : public testing::Test {
protected:
    CoreActionsFixture() {
        root.hostFacts->hardwareThreads = 4;
        actionSystem = std::make_shared<CORE::ActionSystem>(factory.database, stopFlag);
        actionSystem->ForceSchedulesLoaded();
        identification->SetGuid("GUID-1");
    }
    ~CoreActionsFixture() override {
        actionSystem->Stop();
        module.reset();
    }

    /// Builds the core module with the groups `groups` makes (the service's four by default),
    /// over `system` when given instead of the real action system.
    void Build(CORE::Module::GroupFactory groups = {}, std::shared_ptr<Common::IActionSystem> system = nullptr) {
        usedActionSystem = system ? system : actionSystem;
        dependencies = std::make_shared<Common::ModuleDependencies>(
            usedActionSystem, configuration->GetCopy(), factory.database, communication,
            std::weak_ptr<Common::IModule>(), identification, Common::SERVICE_MODE);
        std::shared_ptr<CORE::IConfigurationManager> used = manager ? manager : configuration;
        module = std::make_shared<CORE::Module>(
            dependencies, Common::SERVICE_MODE, used,
            groups ? std::move(groups) : CORE::Module::GroupFactory(CORE::CreateServiceActionGroups));
        module->InitalizeActions(module, communication);
    }
    /// Hands the module gate over plug-ins `shelf` holds, enabling `enabled`.
    void UseValidator(std::unique_ptr<PluginShelf> shelf, const std::vector<ProductCodes>& enabled) {
        validator = std::make_shared<CORE::ModuleValidator>(std::move(shelf));
        validator->Set(enabled);
        module->SetModuleValidator(validator);
    }
    /// Runs the core's action synchronously through the action system.
    Common::ActionResponse Run(unsigned code, const Common::ActionParameters& parameters = {}) {
        return actionSystem->RunAction(module->GetAction(code, parameters));
    }
    std::string Sql(const std::string& sql) { return Sqlite3(factory.v2.path, sql); }
    std::size_t Logged(const std::string& needle) const { return FindLogLines(root.LogFile(), needle).size(); }
    std::int64_t NowSeconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(root.clock->Now().time_since_epoch()).count();
    }

    TestRoot root;
    CoreDataBaseFactory factory{root};
    std::shared_ptr<std::atomic<bool>> stopFlag = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<CORE::ActionSystem> actionSystem;
    std::shared_ptr<Common::IActionSystem> usedActionSystem;
    std::shared_ptr<FakeCommunicationSystem> communication = std::make_shared<FakeCommunicationSystem>();
    std::shared_ptr<FakeIdentificationSystem> identification = std::make_shared<FakeIdentificationSystem>();
    std::shared_ptr<FakeConfigurationManager> configuration = std::make_shared<FakeConfigurationManager>();
    /// When set, the configuration manager the module gets instead of the fake one.
    std::shared_ptr<CORE::IConfigurationManager> manager;
    std::shared_ptr<Common::ModuleDependencies> dependencies;
    std::shared_ptr<CORE::ModuleValidator> validator;
    std::shared_ptr<CORE::Module> module;
};

}  // namespace Korvel::Testing
