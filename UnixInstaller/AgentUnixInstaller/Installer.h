#pragma once

#include "UnixInstaller/AgentUnixInstaller/AgentConfig.h"
#include "UnixInstaller/AgentUnixInstaller/InstallerPlatform.h"

#include <string>
#include <vector>

namespace Korvel::UnixInstaller {

/// Finds the installer's folder, the agent install script beside it and the bundle's "agent.config",
/// and runs the command-line install.
class Installer {
public:
    explicit Installer(InstallerPlatform& platform) : _platform(platform) {}

    /// Sets the executable folder (always ending with "/") from the program's first argument.
    void FindExecPath(const std::string& argument0);
    /// The executable folder; empty until FindExecPath.
    const std::string& ExecPath() const { return _execPath; }
    /// The full path of the install script; throws std::runtime_error "Not agent SH file found".
    std::string GetCommand();
    /// path followed by "../Resources/".
    static std::string ModifyPath(const std::string& path);
    /// The values of the bundle's "agent.config"; throws std::logic_error "File not found".
    AgentConfig LoadAgentConfig();
    /// The command-line install; arguments are the whole command line, the executable first (at least
    /// two). Returns the exit status: 0 after a script that exited 0, the script's own status when
    /// it failed, 1 when the installer itself failed (the reason on standard error and in the log).
    int Install(const std::vector<std::string>& arguments);

private:
    int RunScript(const std::vector<std::string>& arguments);

    InstallerPlatform& _platform;
    std::string _execPath;
};

}  // namespace Korvel::UnixInstaller
