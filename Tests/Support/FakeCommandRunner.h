#pragma once

#include "Base/Common/Platform/ICommandRunner.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Testing {

namespace Platform = Korvel::Common::Platform;

/// Answers commands from a table: the exact shell line (also for RunShellAs), or for Run/Start the
/// program and its arguments joined by single blanks. An unexpected command fails the test. Keeps
/// a call log.
class FakeCommandRunner : public Platform::ICommandRunner {
public:
    /// Answers `command` with the text and status.
    void Answer(const std::string& command, std::string output, int status = 0);
    /// Answers `command` with a whole result (for example a refused run-as switch); a result without
    /// a wait status gets the one of its exit status.
    void AnswerResult(const std::string& command, Platform::CommandResult result);
    /// Answers `command` with these results in turn, the last one again for every later call.
    void AnswerInTurn(const std::string& command, std::vector<Platform::CommandResult> results);
    /// Answers `command` with the content of a file under Tests/Fixtures.
    void AnswerWithFixture(const std::string& command, const std::string& fixture, int status = 0);
    /// Every command asked for so far, in order (shell lines as given, argv joined by blanks).
    std::vector<std::string> Calls() const;
    /// The commands given to Run and Start, with their run-as user, input and output file (Run writes
    /// the answer's output into that file instead of the result).
    std::vector<Platform::CommandLine> CommandLines() const;
    /// A shell line given to RunShellAs and the user it was to run as.
    struct ShellAsCall {
        std::string commandLine;
        Platform::UserEntry user;
    };
    /// The calls of RunShellAs so far, in order.
    std::vector<ShellAsCall> ShellAsCalls() const;

    Platform::CommandResult RunShell(const std::string& commandLine, std::chrono::milliseconds timeout) override;
    Platform::CommandResult RunShellAs(const std::string& commandLine, const Platform::UserEntry& user,
                                       std::chrono::milliseconds timeout) override;
    Platform::CommandResult Run(const Platform::CommandLine& command, std::chrono::milliseconds timeout) override;
    /// Started (with the pid SetStartedPid gave, else 0) when the program and its arguments are
    /// answered with status 0.
    std::optional<std::uint64_t> Start(const Platform::CommandLine& command) override;
    /// The pid later successful starts report.
    void SetStartedPid(std::uint64_t pid);

    /// The key a program and its arguments are answered under.
    static std::string Join(const Platform::CommandLine& command);

private:
    Platform::CommandResult Lookup(const std::string& key);

    mutable std::mutex _mutex;
    std::map<std::string, Platform::CommandResult> _answers;
    /// Answers in turn: the results and the index of the next one.
    std::map<std::string, std::pair<std::vector<Platform::CommandResult>, std::size_t>> _sequences;
    std::vector<std::string> _calls;
    std::vector<Platform::CommandLine> _commandLines;
    std::vector<ShellAsCall> _shellAsCalls;
    std::uint64_t _startedPid = 0;
};

}  // namespace Korvel::Testing
