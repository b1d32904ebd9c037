#pragma once

#include "Base/Common/Platform/ICommandRunner.h"

#include <wx/string.h>

#include <chrono>
#include <optional>
#include <string>

namespace Korvel::Common {

/// Whether the child's switch to the run-as user `user` was refused (nothing ran). Throws
/// std::runtime_error for an id invalid in this user namespace (EINVAL) and for missing privileges
/// (EPERM); false when the switch went through.
bool RunAsSwitchRefused(const Platform::CommandResult& result, const std::string& user);

/// Runs one command line through the system shell and keeps its raw exit status (the wait status:
/// the exit code in bits 8 to 15, or the number of the signal that ended the shell in the low
/// bits; -1 when no shell could start). Only fixed
/// command lines: outside values go through ICommandRunner::Run as arguments.
class Execute {
public:
    /// Longest a command may run before its process group is killed.
    static constexpr std::chrono::hours TIME_LIMIT{2};

    /// `displayText`, when given, is logged instead of the command line (which may hold a secret).
    explicit Execute(const wxString& commandLine, std::optional<std::string> displayText = std::nullopt);
    ~Execute();

    /// Runs `commandLine` and waits for it; returns and keeps the raw status.
    int CreateProcess(const wxString& commandLine);
    /// Runs the command line; the folder is not used on this platform.
    int Run(const std::string& folder);
    /// Runs the command line as the local user `user` (in a child that drops to the user's groups,
    /// group and user id; this process's ids never change). -1 for an unknown user. Throws
    /// std::runtime_error when the switch is refused (invalid id, missing privileges).
    int RunAs(const wxString& user, wxString domain, const wxString& password, wxString folder);
    /// Throws std::runtime_error "Run in folder not implemented".
    int RunAs(int* handle, short flag);
    /// Runs the command line in the current session (the session is not used on this platform).
    int RunInSession(const unsigned long long* session, bool flag);
    /// 0 at once: every run is synchronous.
    int WaitForExit();
    /// True at once: every run is synchronous.
    bool WaitForExit(const std::chrono::milliseconds& timeout);
    /// The raw status of the last run (-1 before any run).
    int GetExitCode() const { return _exitCode; }
    /// Not available on this platform.
    void Terminate();
    /// Not available on this platform.
    void SetReadStdOut(const bool& read);
    /// Not available on this platform.
    void SetFilePath(const std::wstring& path);
    /// Not available on this platform.
    void InitExecuteValues();

private:
    int Finish(const Platform::CommandResult& result);

    wxString _commandLine;
    int _exitCode = -1;
    std::optional<std::string> _displayText;
};

}  // namespace Korvel::Common
