#pragma once

#include "Base/Common/ModuleSystem/ICommunicationSystem.h"
#include "Modules/VOLTARO/Entities/ForbiddenPrograms/ApplicationInfo.h"
#include "Modules/VOLTARO/ForbiddenPrograms/ProcessMonitor.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Korvel::Voltaro {

/// Carries out the forbidden-programs policy: turns the policy's program names into patterns,
/// ends each newly started process that matches one, counts it and shows the policy's message to
/// the logged-in users. Patterns are plain text comparisons, never expressions.
class ForbiddenProgramsActions {
public:
    /// The installer-service program, whose package is tested as well.
    static constexpr const char* MSI_EXECUTABLE = "msiexec.exe";

    /// Holds the communication system for its whole life; throws std::bad_weak_ptr when it is gone.
    explicit ForbiddenProgramsActions(const std::weak_ptr<Korvel::Common::ICommunicationSystem>& communication);
    /// Stops the checker.
    ~ForbiddenProgramsActions();
    ForbiddenProgramsActions(const ForbiddenProgramsActions&) = delete;
    ForbiddenProgramsActions& operator=(const ForbiddenProgramsActions&) = delete;

    /// Starts the process watcher.
    void StartChecker();
    /// Stops the process watcher.
    void StopChecker();
    /// Rebuilds the patterns from the applications' file names; refused names are logged and skipped.
    void CreateRegex(const std::vector<ApplicationInfo>& applications);
    /// Whether a program name may become a pattern.
    static bool ValidateRegex(const std::string& name);
    /// Stores the message without the blanks at its ends.
    void SetMessage(const std::string& message);
    /// A copy of the patterns.
    std::vector<std::string> GetForbiddenPatterns() const;
    /// Matches a process name or path (lower-cased in place) and counts a match.
    bool ProcessMatch(std::string& process, bool byStem);
    /// The reaction to one newly started process.
    void CompletedCallback(std::uint32_t pid);
    /// The executable path of the process's command line.
    std::string PathFileFromCommandLine(int pid);
    /// The last element of the path.
    static std::string GetFileName(const std::string& path);
    /// Ends the process when either name matches, then tells the users.
    void CheckFile(std::string& fileName, std::string& packageName, int pid, bool byStem);
    /// Shows the message to every logged-in user; nothing for an empty or "null" message.
    void SendProcessTerminationMessage();

private:
    std::shared_ptr<Korvel::Common::ICommunicationSystem> _communicationSystem;
    std::string _message;
    std::vector<std::string> _patterns;
    ProcessMonitor _processMonitor;
    mutable std::mutex _mutex;
};

}  // namespace Korvel::Voltaro
