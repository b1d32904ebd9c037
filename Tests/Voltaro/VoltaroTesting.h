#pragma once

#include "Base/Common/DataAccess/Schemas/VoltaroSchema.h"
#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/MockModule.h"
#include "Tests/Support/TestRoot.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// A test root logging at the detailed level, with dependencies whose interfaces are all empty.
class VoltaroShellFixture : public testing::Test {
protected:
    VoltaroShellFixture() { LogAtLevel(7); }

    /// Messages of the log lines that contain `needle`, without the detail at their end.
    std::vector<std::string> Messages(const std::string& needle) const {
        std::vector<std::string> messages;
        for (const auto& line : FindLogLines(root.LogFile(), needle)) {
            const auto detail = line.message.rfind(" in ");
            messages.push_back(detail == std::string::npos ? line.message : line.message.substr(0, detail));
        }
        return messages;
    }
    /// Levels of the log lines that contain `needle`.
    std::vector<std::string> Levels(const std::string& needle) const {
        std::vector<std::string> levels;
        for (const auto& line : FindLogLines(root.LogFile(), needle)) levels.push_back(line.level);
        return levels;
    }

    TestRoot root;
    std::shared_ptr<Korvel::Common::ModuleDependencies> dependencies =
        std::make_shared<Korvel::Common::ModuleDependencies>(
            std::weak_ptr<Korvel::Common::IActionSystem>(), Korvel::Common::AgentConfigurationInfo(),
            std::weak_ptr<Korvel::Common::IDataBase>(), std::weak_ptr<Korvel::Common::ICommunicationSystem>(),
            std::weak_ptr<Korvel::Common::IModule>(), std::weak_ptr<Korvel::Common::IIdentificationSystem>(),
            Korvel::Common::SERVICE_MODE);
};

/// The fixture under the name the tests use.
class VoltaroShellTest : public VoltaroShellFixture {};

/// The output of a program run on the host (its status checked).
inline std::string RunOnHost(const std::string& program, const std::vector<std::string>& arguments) {
    Korvel::Common::Platform::Host::HostCommandRunner runner;
    const auto result = runner.Run({program, arguments, std::nullopt, std::nullopt}, std::chrono::seconds(60));
    EXPECT_EQ(result.status, 0) << program;
    return result.output;
}

/// The module's tables on a real agent file, with the core's action system, communication,
/// identification and core module as seams (the core module answers every code with an action of
/// that code and no function).
class VoltaroPlanFixture : public TabuloFixture {
protected:
    VoltaroPlanFixture() {
        EXPECT_TRUE(Korvel::Common::V2::VoltaroSchema::CreateVoltaroTables());
        using testing::_;
        ON_CALL(*coreModule, GetAction(_, _))
            .WillByDefault([](unsigned int code, const Korvel::Common::ActionParameters& parameters) {
                Korvel::Common::ModuleAction action(parameters);
                action.SetActionCode(code);
                return action;
            });
        ON_CALL(*identification, GetGuid()).WillByDefault(testing::Return("guid-1234"));
        root.commandRunner->Answer("scutil --get ComputerName", "Office Mac\n");
    }

    /// Dependencies of the service with that configuration.
    std::shared_ptr<Korvel::Common::ModuleDependencies> VoltaroDependencies(
        Korvel::Common::AgentConfigurationInfo configuration = Korvel::Common::AgentConfigurationInfo()) {
        return std::make_shared<Korvel::Common::ModuleDependencies>(actionSystem, std::move(configuration),
                                                                    factory.database, communication, coreModule,
                                                                    identification, Korvel::Common::SERVICE_MODE);
    }
    /// The fake clock's Unix seconds.
    std::int64_t NowSeconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(root.clock->Now().time_since_epoch()).count();
    }
    /// The codes of the actions queued so far, in order.
    std::vector<unsigned int> QueuedCodes() {
        std::lock_guard lock(mutex);
        std::vector<unsigned int> codes;
        for (const auto& action : queued) codes.push_back(action.GetActionCode());
        return codes;
    }

    std::shared_ptr<testing::NiceMock<MockModule>> coreModule = std::make_shared<testing::NiceMock<MockModule>>();
};

}  // namespace Korvel::Testing
