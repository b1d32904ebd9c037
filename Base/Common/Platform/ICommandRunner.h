#pragma once

#include "Base/Common/Platform/IUserDirectory.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Common::Platform {

/// What a finished child process gave back.
struct CommandResult {
    /// Everything the child wrote to its standard output.
    std::string output;
    /// Exit status (0 to 255); 128 + signal number when a signal ended it; -1 when it could not start.
    int status = -1;
    /// True when the time limit ended it (its whole process group was killed).
    bool timedOut = false;
    /// The errno of a refused switch to the run-as user (the program did not start); 0 otherwise.
    int runAsError = 0;
};

/// A child process to start without a shell: the program (looked up in PATH) and its arguments.
struct CommandLine {
    std::string program{};
    std::vector<std::string> arguments{};
    /// When set, the child drops to this user (groups, gid, uid) before it starts the program.
    std::optional<UserEntry> runAs{};
    /// Optional standard input for the child.
    std::optional<std::string> input{};
};

/// Runs the system's command-line tools. Fixed command lines go through the shell; anything that
/// carries an outside value goes through Run, which never involves a shell.
class ICommandRunner {
public:
    /// Default bound on one child process.
    static constexpr std::chrono::seconds DEFAULT_TIMEOUT{300};

    virtual ~ICommandRunner() = default;
    /// Runs "/bin/sh -c <commandLine>" and waits for it, at most `timeout`.
    virtual CommandResult RunShell(const std::string& commandLine,
                                   std::chrono::milliseconds timeout = DEFAULT_TIMEOUT) = 0;
    /// Runs a program with its arguments, without a shell, and waits for it, at most `timeout`.
    virtual CommandResult Run(const CommandLine& command, std::chrono::milliseconds timeout = DEFAULT_TIMEOUT) = 0;
    /// Starts a program without a shell and without waiting; true when it started.
    virtual bool Start(const CommandLine& command) = 0;
};

}  // namespace Korvel::Common::Platform
