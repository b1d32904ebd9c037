// Test main of every test binary: fixes locale and time zone, and fails the run when a test
// created the agent's real folders (/etc/Korvel or $HOME/Korvel) or wrote into them.
#include "Base/Common/Platform/ProgramStart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// /etc/Korvel and the user layout of HOME and of the user database's home (the launcher of
/// ctest moves HOME into the test's root, so the database names the real one).
std::vector<fs::path> RealAgentFolders() {
    std::vector<fs::path> folders{"/etc/Korvel"};
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        folders.emplace_back(fs::path(home) / "Korvel");
    if (const passwd* user = getpwuid(geteuid()); user != nullptr && user->pw_dir != nullptr && *user->pw_dir != '\0') {
        const auto folder = fs::path(user->pw_dir) / "Korvel";
        if (folder != folders.back()) folders.push_back(folder);
    }
    return folders;
}

/// The first entry of the folder (the folder included) changed after `since`; empty if none.
fs::path ChangedSince(const fs::path& folder, fs::file_time_type since) {
    std::error_code error;
    if (fs::last_write_time(folder, error) > since && !error) return folder;
    for (fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && entry != end; entry.increment(error)) {
        std::error_code ignored;
        if (fs::last_write_time(entry->path(), ignored) > since && !ignored) return entry->path();
    }
    return {};
}

/// A marker file's time: the start of the run as the file system counts time.
fs::file_time_type StartMark() {
    std::string pattern = (fs::temp_directory_path() / "korvel-mark-XXXXXX").string();
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) return fs::file_time_type::clock::now();
    close(descriptor);
    std::error_code error;
    const auto mark = fs::last_write_time(pattern, error);
    fs::remove(pattern, error);
    return mark;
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
    for (const auto& folder : folders) existed.push_back(fs::exists(folder));
    const auto start = StartMark();

    testing::InitGoogleMock(&argc, argv);
    int result = RUN_ALL_TESTS();

    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (!existed[i] && fs::exists(folders[i])) {
            std::cerr << "TRIPWIRE: the test run created " << folders[i] << '\n';
            result = 1;
        } else if (existed[i]) {
            if (const auto changed = ChangedSince(folders[i], start); !changed.empty()) {
                std::cerr << "TRIPWIRE: the test run wrote into " << changed << '\n';
                result = 1;
            }
        }
    }
    return result;
}
