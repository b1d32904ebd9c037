#pragma once

#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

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

}  // namespace Korvel::Testing
