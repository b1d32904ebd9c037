#include "Base/Common/Util/Execute.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <cerrno>
#include <stdexcept>

namespace Korvel::Common {

bool RunAsSwitchRefused(const Platform::CommandResult& result, const std::string& user) {
    if (result.runAsError == EINVAL)
        throw std::runtime_error("Target user" + user + "has an invalid ID for this user namespace");
    if (result.runAsError == EPERM) throw std::runtime_error("This process has not enough privileges to do a seteuid");
    return result.runAsError != 0;
}

Execute::Execute(const wxString& commandLine, std::optional<std::string> displayText)
    : _commandLine(commandLine), _displayText(std::move(displayText)) {}

Execute::~Execute() = default;

int Execute::Finish(const Platform::CommandResult& result) {
    if (result.timedOut) KLOG_ERR("Command ran longer than its time limit and was ended");
    _exitCode = result.status < 0 ? -1 : result.waitStatus;
    KLOG_DET("Execution result: " + std::to_string(_exitCode) + " ");
    return _exitCode;
}

int Execute::CreateProcess(const wxString& commandLine) {
    const std::string command = commandLine.utf8_string();
    KLOG_INF("About to run: " + _displayText.value_or(command) + " ");
    return Finish(Platform::CommandRunner().RunShell(command, TIME_LIMIT));
}

int Execute::Run(const std::string&) {
    KLOG_DBG("Warning! cd is not used!!");
    return CreateProcess(_commandLine);
}

int Execute::RunAs(const wxString& user, wxString, const wxString&, wxString) {
    const std::string name = user.utf8_string();
    const auto entry = Platform::UserDirectory().ByName(name);
    if (!entry) {
        KLOG_ERR("Unknown user " + name);
        _exitCode = -1;
        return -1;
    }
    const std::string command = _commandLine.utf8_string();
    KLOG_INF("About to run: " + _displayText.value_or(command) + " ");
    const auto result = Platform::CommandRunner().RunShellAs(command, *entry, TIME_LIMIT);
    if (RunAsSwitchRefused(result, name)) {
        _exitCode = -1;
        return -1;
    }
    return Finish(result);
}

int Execute::RunAs(int*, short) { throw std::runtime_error("Run in folder not implemented"); }

int Execute::RunInSession(const unsigned long long*, bool) {
    KLOG_WRN("Not implemented");
    return CreateProcess(_commandLine);
}

int Execute::WaitForExit() { return 0; }

bool Execute::WaitForExit(const std::chrono::milliseconds&) {
    KLOG_DBG("Warning! Time is not used!!");
    return true;
}

void Execute::Terminate() { KLOG_ERR("Not implemented termination on this platform!!"); }

void Execute::SetReadStdOut(const bool&) { KLOG_INF("Not implemented in this OS"); }

void Execute::SetFilePath(const std::wstring&) { KLOG_INF("Not implemented in this OS"); }

void Execute::InitExecuteValues() { KLOG_INF("Not implemented in this OS"); }

}  // namespace Korvel::Common
