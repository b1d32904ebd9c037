#pragma once

#include "CORE/ActionSystem/DataSource.h"
#include "Modules/DELVAR/DelvarModule.h"
#include "Tests/Delvar/DelvarPackageTesting.h"
#include "Tests/Support/MockModule.h"

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// The module with its work queue reachable by the test.
class CycleModule : public Korvel::Delvar::DelvarModule {
public:
    using DelvarModule::DelvarModule;
    using DelvarModule::PostJob;
    using DelvarModule::ProcessDownloadResult;
};

/// The whole project cycle of the module over the package fixture: the server's replies are
/// scripted, the actions are run by the test and the one-shots they ask for are only recorded.
class DelvarCycleFixture : public DelvarPackageFixture {
protected:
    DelvarCycleFixture() {
        Korvel::CORE::DataSource schedules(factory.database);  // the action system's tables
        ON_CALL(*coreModule, GetAction(testing::_, testing::_))
            .WillByDefault([](unsigned int code, const Korvel::Common::ActionParameters& parameters) {
                Korvel::Common::ModuleAction action(parameters);
                action.SetActionCode(code);
                return action;
            });
    }
    std::unique_ptr<CycleModule> Module() {
        dependencies = std::make_shared<Korvel::Common::ModuleDependencies>(
            actionSystem, Korvel::Common::AgentConfigurationInfo(), factory.database, communication, coreModule,
            identification, Korvel::Common::SERVICE_MODE);
        return std::make_unique<CycleModule>(dependencies);
    }
    /// The module after its initialisation (32012) has run on its queue.
    std::unique_ptr<CycleModule> StartedModule() {
        auto module = Module();
        Run(*module, 32012);
        Drain(*module);
        return module;
    }
    /// Runs the module's action `code` on this thread.
    static void Run(Korvel::Delvar::DelvarModule& module, unsigned int code,
                    const Korvel::Common::ActionParameters& parameters = {}) {
        const auto action = module.GetAction(code, parameters);
        ASSERT_TRUE(action.GetFunction()) << code;
        action.GetFunction()();
    }
    /// "ExecutionId" as the action system hands it over from a stored schedule (wide text).
    static Korvel::Common::ActionParameters Execution(const std::string& id) {
        Korvel::Common::ActionParameters parameters;
        parameters.Set<wxString>("ExecutionId", wxString(id));
        return parameters;
    }
    /// Waits until the queue has run everything posted so far, and what those jobs posted.
    static void Drain(CycleModule& module) {
        for (int round = 0; round < 4; ++round) {
            auto done = std::make_shared<std::promise<void>>();
            auto future = done->get_future();
            module.PostJob([done] { done->set_value(); });
            future.wait();
        }
    }
    /// The server's reply to the 8000 message.
    static std::string Reply(const std::string& executions, const std::string& cancelations = "null") {
        return R"({"cancelations": )" + cancelations + R"(, "executions": )" + executions + "}";
    }
    /// An execution due now with the given packages and credentials (the server's JSON lists).
    std::string ServerExecutionWith(std::int64_t id, const std::string& packages,
                                    const std::string& credentials = "[]") const {
        const auto due = std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(root.clock->Now().time_since_epoch()).count());
        return R"({"id": )" + std::to_string(id) + R"(, "projectId": 9, "projectType": 1, "download": {"schedule": )" +
               due + R"(}, "installation": {"schedule": )" + due + R"(}, "credentials": )" + credentials +
               R"(, "packages": )" + packages + "}";
    }
    /// The reported statuses by package id, in order.
    std::map<std::string, std::vector<std::string>> StatusesByPackage() const {
        std::map<std::string, std::vector<std::string>> statuses;
        for (const auto& report : Reports())
            statuses[report.get<std::string>("id")].push_back(report.get<std::string>("status"));
        return statuses;
    }

    std::shared_ptr<testing::NiceMock<MockModule>> coreModule = std::make_shared<testing::NiceMock<MockModule>>();
    std::shared_ptr<Korvel::Common::ModuleDependencies> dependencies;
};

}  // namespace Korvel::Testing
