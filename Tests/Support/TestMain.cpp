// Test main of every test binary: fixes locale and time zone, and fails the run when a test
// created the agent's real folders (/etc/Korvel or $HOME/Korvel).
#include "Base/Common/Platform/ProgramStart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::vector<std::filesystem::path> RealAgentFolders() {
    std::vector<std::filesystem::path> folders{"/etc/Korvel"};
    if (const char* home = std::getenv("HOME")) folders.emplace_back(std::filesystem::path(home) / "Korvel");
    return folders;
}

}  // namespace

int main(int argc, char** argv) {
    Korvel::Common::Platform::PrepareProgram();
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TZ", "UTC0", 1);
    setenv("KORVEL_TESTING", "1", 1);
    unsetenv("KORVEL_ROOT");

    const auto folders = RealAgentFolders();
    std::vector<bool> existed;
    for (const auto& folder : folders) existed.push_back(std::filesystem::exists(folder));

    testing::InitGoogleMock(&argc, argv);
    int result = RUN_ALL_TESTS();

    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (!existed[i] && std::filesystem::exists(folders[i])) {
            std::cerr << "TRIPWIRE: the test run created " << folders[i] << '\n';
            result = 1;
        }
    }
    return result;
}
