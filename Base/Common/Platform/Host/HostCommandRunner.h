#pragma once

#include "Base/Common/Platform/ICommandRunner.h"

namespace Korvel::Common::Platform::Host {

/// Children started with fork and exec in a process group of their own, so that a time-out
/// kills the whole group; running as another user drops ids in the child only. Everything the child
/// needs is prepared before the fork, so that the child calls only async-signal-safe functions.
class HostCommandRunner : public ICommandRunner {
public:
    CommandResult RunShell(const std::string& commandLine, std::chrono::milliseconds timeout) override;
    CommandResult RunShellAs(const std::string& commandLine, const UserEntry& user,
                             std::chrono::milliseconds timeout) override;
    CommandResult Run(const CommandLine& command, std::chrono::milliseconds timeout) override;
    std::optional<std::uint64_t> Start(const CommandLine& command) override;
};

}  // namespace Korvel::Common::Platform::Host
