#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::Common {

/// The process name of the per-user agent program.
inline constexpr const char* USER_PROCESS_NAME = "Korvel.Agent.NuclixService.User";

/// One running process.
struct ProcessItem {
    std::uint32_t processId = 0;
    std::string processName;
    std::uint32_t number = 0;  // not filled on this platform
    std::string text;          // not filled on this platform
    std::uint32_t sessionId = 0;
};

/// Finds the per-user agent process.
class ProcessInformation {
public:
    /// The first running per-user agent process, as a one-item list; empty when none runs.
    std::vector<ProcessItem> GetRunningUserProcesses() const;
    /// Id of the first process in the system's list whose name equals `name`; 0 when none.
    std::uint32_t GetPID(const std::string& name) const;

    /// Not available on this platform: each throws std::runtime_error "not implemented yet".
    ProcessItem GetProcessByExecutablePath(const std::string& path) const;
    ProcessItem GetProcessByName(const std::string& name) const;
    ProcessItem GetProcessByPid(std::uint32_t pid) const;
    ProcessItem GetProcessBySessionId(std::uint32_t sessionId) const;
    ProcessItem GetProcessInformation(const std::string& text) const;
};

}  // namespace Korvel::Common
