#pragma once

#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// A fixture module library built beside the tests ("FixtureOne", "FixtureEight", ...).
inline std::filesystem::path ModuleFixture(const std::string& name) {
    return std::filesystem::path(KORVEL_MODULE_FIXTURES) / ("Korvel.Agent." + name + ".Library.so");
}

/// A test root whose executable folder receives module libraries, and the dependencies a loader hands
/// to the modules.
struct ModuleRoot {
    ModuleRoot() { LogAtLevel(7); }

    /// Copies a fixture library into the executable folder under `fileName`; returns the copy's path.
    std::filesystem::path Place(const std::string& fixture, const std::string& fileName) const {
        const auto target = root.Bin() / fileName;
        std::filesystem::copy_file(ModuleFixture(fixture), target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }
    /// Writes a plain file into the executable folder.
    std::filesystem::path PlaceText(const std::string& fileName, const std::string& text) const;

    /// Messages of the log lines that contain `needle`.
    std::vector<std::string> Messages(const std::string& needle) const {
        std::vector<std::string> messages;
        for (const auto& line : FindLogLines(root.LogFile(), needle)) {
            // At the detailed levels a line ends in " in <file>@<line>" and padding (the file as the
            // compiler names it: relative, or absolute in a unity build).
            const auto detail = line.message.rfind(" in ");
            messages.push_back(detail == std::string::npos ? line.message : line.message.substr(0, detail));
        }
        return messages;
    }
    std::size_t Count(const std::string& needle) const { return FindLogLines(root.LogFile(), needle).size(); }

    TestRoot root;
    std::shared_ptr<Korvel::Common::ModuleDependencies> dependencies =
        std::make_shared<Korvel::Common::ModuleDependencies>(
            std::weak_ptr<Korvel::Common::IActionSystem>(), Korvel::Common::AgentConfigurationInfo(),
            std::weak_ptr<Korvel::Common::IDataBase>(), std::weak_ptr<Korvel::Common::ICommunicationSystem>(),
            std::weak_ptr<Korvel::Common::IModule>(), std::weak_ptr<Korvel::Common::IIdentificationSystem>(),
            Korvel::Common::SERVICE_MODE);
};

inline std::filesystem::path ModuleRoot::PlaceText(const std::string& fileName, const std::string& text) const {
    const auto target = root.Bin() / fileName;
    std::ofstream(target) << text;
    return target;
}

}  // namespace Korvel::Testing
