#pragma once

#include "Base/Common/Platform/IProcessTable.h"

namespace Korvel::Common::Platform::Host {

/// The process table read from /proc. A process's name is the base name of its executable (or of
/// argv[0] when the executable link cannot be read), cut to 31 characters: Linux's own "comm"
/// keeps only 15, too few for the agent's process names.
class HostProcessTable : public IProcessTable {
public:
    std::vector<ProcessEntry> List() const override;
    std::optional<std::filesystem::path> ExecutablePath(std::uint64_t pid) const override;
    bool Signal(std::uint64_t pid, int signal) override;
    int SendSignal(std::uint64_t pid, int signal) override;
    /// The "VmRSS:" line of /proc/<pid>/status, in bytes.
    std::optional<std::uint64_t> PhysicalFootprint(std::uint64_t pid) const override;
    std::uint64_t CurrentProcessId() const override;
    std::uint64_t CurrentSessionId() const override;
    /// Field 6 of /proc/<pid>/stat.
    std::optional<std::uint64_t> SessionIdOf(std::uint64_t pid) const override;
    /// The first number of the "Uid:" line of /proc/<pid>/status.
    std::optional<std::uint32_t> RealUserIdOf(std::uint64_t pid) const override;
};

}  // namespace Korvel::Common::Platform::Host
