#pragma once

#include "CORE/Actions/CoreActionsBase.h"
#include "CORE/Business/Module.h"
#include "CORE/Core/CoreFactory.h"
#include "Tests/Support/FakeCommunicationSystem.h"
#include "Tests/Support/FakeConfigurationManager.h"
#include "Tests/Support/FakeCoreModule.h"
#include "Tests/Support/FakeIdentificationSystem.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Korvel::Testing {

/// A core factory that hands out the test's doubles (each made before the core asks for it) and keeps
/// the token in memory.
class FakeCoreFactory : public Korvel::CORE::CoreFactory {
public:
    std::shared_ptr<FakeConfigurationManager> configuration = std::make_shared<FakeConfigurationManager>();
    std::shared_ptr<FakeCommunicationSystem> communication = std::make_shared<FakeCommunicationSystem>();
    /// The core module until the core takes it; then the core owns it alone (as it owns the real one,
    /// whose release releases the module validator it holds).
    std::shared_ptr<FakeCoreModule> coreModule = std::make_shared<FakeCoreModule>();
    /// The core module, before or after the core took it; null once the core has released it.
    /// Safe while the core's start thread runs.
    std::shared_ptr<FakeCoreModule> CoreModule() const {
        std::lock_guard lock(_coreModuleMutex);
        return coreModule ? coreModule : _handedCoreModule.lock();
    }
    std::shared_ptr<FakeIdentificationSystem> identification;
    /// Changes the identification system raises while it is being built.
    std::vector<int> changesAtConstruction;
    /// The token file's content.
    std::optional<std::string> token;
    std::string guid = "guid-1234";
    /// The core module is the real one, without any action group (its initialisation throws).
    bool coreModuleWithoutGroups = false;

    std::shared_ptr<Korvel::CORE::IConfigurationManager> CreateConfigurationManager(
        std::weak_ptr<Korvel::Common::IDataBase>, std::optional<Korvel::Common::AgentConfigurationInfo>) override {
        return configuration;
    }
    std::optional<std::int64_t> GetStoredProfileId(Korvel::CORE::IConfigurationManager&) override {
        return configuration->storedProfileId;
    }
    std::shared_ptr<Korvel::CORE::ICoreCommunicationSystem> CreateCommunicationSystem(
        std::weak_ptr<Korvel::Common::IDataBase>, Korvel::Common::CodeModes,
        std::weak_ptr<Korvel::Common::IIdentificationSystem>) override {
        return communication;
    }
    std::shared_ptr<Korvel::CORE::ICoreModule> CreateCoreModule(
        std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, Korvel::Common::CodeModes,
        std::weak_ptr<Korvel::CORE::IConfigurationManager> manager) override {
        if (coreModuleWithoutGroups)
            return std::make_shared<Korvel::CORE::Module>(
                dependencies, Korvel::Common::SERVICE_MODE, manager,
                [](auto&&...) { return std::vector<std::unique_ptr<Korvel::CORE::CoreActionsBase>>{}; });
        std::lock_guard lock(_coreModuleMutex);
        _handedCoreModule = coreModule;
        return std::move(coreModule);
    }
    std::shared_ptr<Korvel::Common::IIdentificationSystem> CreateIdentificationSystem(
        std::weak_ptr<Korvel::Common::IDataBase>, ChangeCallback onChange, std::uint64_t) override {
        identification = std::make_shared<FakeIdentificationSystem>(onChange);
        identification->SetGuid(guid);
        for (int change : changesAtConstruction) identification->RaiseChange(change);
        return identification;
    }
    std::optional<std::string> GetToken() override { return token; }
    void SetToken(const std::string& value) override {
        token = value;
        ++tokenWrites;
    }
    int tokenWrites = 0;

private:
    mutable std::mutex _coreModuleMutex;
    std::weak_ptr<FakeCoreModule> _handedCoreModule;
};

}  // namespace Korvel::Testing
