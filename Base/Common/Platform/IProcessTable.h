#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Common::Platform {

/// One running process as the process table lists it.
struct ProcessEntry {
    std::uint32_t pid = 0;
    /// The process name, at most 31 characters.
    std::string name;
    /// Executable path; empty when it cannot be read.
    std::filesystem::path exe;
};

/// The system's list of processes and the operations on them.
class IProcessTable {
public:
    /// Longest process name the system records.
    static constexpr std::size_t MAX_NAME_LENGTH = 31;

    virtual ~IProcessTable() = default;
    /// Every running process, in the system's order.
    virtual std::vector<ProcessEntry> List() const = 0;
    /// Executable path of a process; empty when it cannot be read.
    virtual std::optional<std::filesystem::path> ExecutablePath(std::uint64_t pid) const = 0;
    /// Sends a signal; true when it was delivered. A pid of 0 or beyond the system's process-id range
    /// is refused (it would address a process group or every process).
    virtual bool Signal(std::uint64_t pid, int signal) = 0;
    /// Sends a signal; 0 when it was delivered, otherwise the system's error number (EINVAL for a
    /// pid that Signal refuses).
    virtual int SendSignal(std::uint64_t pid, int signal) = 0;
    /// Physical memory the process occupies, in bytes; empty when it cannot be read.
    virtual std::optional<std::uint64_t> PhysicalFootprint(std::uint64_t pid) const = 0;
    /// Id of the calling process.
    virtual std::uint64_t CurrentProcessId() const = 0;
    /// Session id of the calling process.
    virtual std::uint64_t CurrentSessionId() const = 0;
    /// Session id of a running process; empty when the process does not exist.
    virtual std::optional<std::uint64_t> SessionIdOf(std::uint64_t pid) const = 0;
    /// Real user id of a running process; empty when the process does not exist.
    virtual std::optional<std::uint32_t> RealUserIdOf(std::uint64_t pid) const = 0;
};

}  // namespace Korvel::Common::Platform
