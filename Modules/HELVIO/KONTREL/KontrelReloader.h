#pragma once

#include <chrono>
#include <string>

namespace Korvel::Helvio {

/// Points the installed workstation agent at a server and reloads it through its configuration tool.
class KontrelReloader {
public:
    /// Pause between two boot tests.
    static constexpr std::chrono::milliseconds BOOT_POLL{250};

    /// With the workstation application present: SetNewConfiguration, then Update; logs the outcome.
    void Reconfigure(const std::string& url);
    /// Runs the tool with "-d" and the URL; true when its output is not empty and has no "Invalid command".
    bool SetNewConfiguration(const std::string& url);
    /// Runs the tool with "-u /repserver"; the same test.
    bool Update();
    /// Tests the local API every BOOT_POLL until it answers the unknown command, at most `timeout`.
    bool WaitAgentBoot(int port, std::chrono::milliseconds timeout) const;
    /// Nothing on this system: false.
    bool StartAgentService() { return false; }
    bool StopAgentService() { return false; }
};

}  // namespace Korvel::Helvio
