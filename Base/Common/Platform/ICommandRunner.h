#pragma once

#include "Base/Common/Platform/IUserDirectory.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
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
    /// The wait status as the system reports it (exit code in bits 8 to 15, or the signal number
    /// in the low bits); -1 when it could not start.
    int waitStatus = -1;
};

/// A child process to start without a shell: the program (looked up in PATH) and its arguments.
struct CommandLine {
    std::string program{};
    std::vector<std::string> arguments{};
    /// When set, the child drops to this user (groups, gid, uid) before it starts the program.
    std::optional<UserEntry> runAs{};
    /// Optional standard input for the child.
    std::optional<std::string> input{};
    /// When set, the child's standard output and standard error go to this file instead of the
    /// result's output: created or emptied (0600) before the child starts, never through a link.
    std::optional<std::filesystem::path> outputFile{};
};

/// Runs the system's command-line tools. Fixed command lines go through the shell; anything that
/// carries an outside value goes through Run, which never involves a shell.
class ICommandRunner {
public:
    /// Bound on one child process when the caller names none, until SetDefaultTimeout changes it.
    static constexpr std::chrono::seconds DEFAULT_TIMEOUT{300};
    /// The system shell by its absolute path: what RunShell runs, and what a caller that hands a script
    /// to the shell names as the program, so that no PATH entry decides which shell runs.
    static constexpr const char* SHELL_PATH = "/bin/sh";

    /// The bound a run without an explicit time limit gets (process-wide; DEFAULT_TIMEOUT at start).
    static std::chrono::milliseconds DefaultTimeout();
    /// Changes that bound for every later run of the process (any thread; a positive value).
    static void SetDefaultTimeout(std::chrono::milliseconds timeout);

    virtual ~ICommandRunner() = default;
    /// Runs `commandLine` through the system shell and waits for it, at most `timeout`.
    virtual CommandResult RunShell(const std::string& commandLine,
                                   std::chrono::milliseconds timeout = DefaultTimeout()) = 0;
    /// Runs `commandLine` through the system shell as `user`: the child drops to the user's groups,
    /// group and user id before the shell starts; this process's ids never change. Waits at most
    /// `timeout`. A refused switch is reported in runAsError and nothing runs.
    virtual CommandResult RunShellAs(const std::string& commandLine, const UserEntry& user,
                                     std::chrono::milliseconds timeout = DefaultTimeout()) = 0;
    /// Runs a program with its arguments, without a shell, and waits for it, at most `timeout`.
    virtual CommandResult Run(const CommandLine& command, std::chrono::milliseconds timeout = DefaultTimeout()) = 0;
    /// Starts a program without a shell and without waiting. Nothing when it did not start; else the
    /// started process's id (0 when it could not be learnt).
    virtual std::optional<std::uint64_t> Start(const CommandLine& command) = 0;
};

}  // namespace Korvel::Common::Platform
