#pragma once

#include "Base/Common/Platform/Platform.h"
#include "Tests/Support/TestRoot.h"
#include "UnixInstaller/AgentUnixInstaller/FileLogger.h"
#include "UnixInstaller/AgentUnixInstaller/InstallerPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace Korvel::Testing {

/// A test root with the installer's bundle folders ($ROOT/Bundle.app/Contents/{MacOS,Resources}), its
/// log below $ROOT/tmp, and the installer's seam on the root's fakes (a root user included).
class InstallerTestBase : public ::testing::Test {
protected:
    InstallerTestBase() {
        std::filesystem::create_directories(MacOs());
        std::filesystem::create_directories(Resources());
        std::filesystem::create_directories(root.Root() / "tmp");
        root.userDirectory->users.push_back({"root", 0, 0, "/var/root"});
        Korvel::UnixInstaller::FileLogger::Use(Common::Platform::FileSystemRoot());
    }

    std::filesystem::path MacOs() const { return root.Root() / "Bundle.app" / "Contents" / "MacOS"; }
    std::filesystem::path Resources() const { return root.Root() / "Bundle.app" / "Contents" / "Resources"; }
    std::filesystem::path InstallFolder() const { return root.Root() / "opt" / "local" / "korvel"; }
    std::filesystem::path VersionFile() const { return InstallFolder() / "version.txt"; }
    std::filesystem::path LogFile() const { return root.Root() / "tmp" / "KorvelAgent.log"; }
    std::string Program() const { return (MacOs() / "Korvel.Agent.UnixInstaller").string(); }

    static void Write(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    /// The whole installer log so far.
    std::string Log() const { return Read(LogFile()); }

    TestRoot root;
    Korvel::UnixInstaller::InstallerPlatform platform{*root.commandRunner, Common::Platform::FileSystemRoot(),
                                                      *root.userDirectory, *root.clock, *root.sleeper};
};

}  // namespace Korvel::Testing
