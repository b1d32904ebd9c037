#pragma once

#include "Base/Common/Platform/Host/HostCommandRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// The functions a shared library exports (the "T" lines of `nm -D --defined-only`), in nm's order.
inline std::vector<std::string> ExportedFunctions(const std::filesystem::path& library) {
    Korvel::Common::Platform::Host::HostCommandRunner runner;
    const auto nm = runner.Run({"nm", {"-D", "--defined-only", library.string()}}, std::chrono::seconds(30));
    EXPECT_EQ(nm.status, 0) << library;
    std::istringstream lines(nm.output);
    std::vector<std::string> exported;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" T ") != std::string::npos) exported.push_back(line.substr(line.find(" T ") + 3));
    return exported;
}

}  // namespace Korvel::Testing
