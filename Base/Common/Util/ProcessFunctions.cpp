#include "Base/Common/Util/ProcessFunctions.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"

#include <csignal>

namespace Platform = Korvel::Common::Platform;

std::uint32_t GetUserID() { return Platform::UserDirectory().RealUserId(); }

std::uint64_t GetPID() { return Platform::ProcessTable().CurrentProcessId(); }

std::uint64_t GetSID() { return Platform::ProcessTable().CurrentSessionId(); }

std::unique_ptr<std::string> GetUserNameFromId(unsigned long long) {
    auto& users = Platform::UserDirectory();
    if (const auto user = users.ById(users.EffectiveUserId())) return std::make_unique<std::string>(user->name);
    KLOG_INF("User name not found");
    return nullptr;
}

std::unique_ptr<std::filesystem::path> GetPath(unsigned long long pid) {
    if (auto path = Platform::ProcessTable().ExecutablePath(pid))
        return std::make_unique<std::filesystem::path>(std::move(*path));
    KLOG_ERR("Unable to get path for pid " + std::to_string(pid));
    return nullptr;
}

std::unique_ptr<std::uint64_t> GetGraphicalSessionOwner() {
    const auto console = Platform::ConsoleSession().CurrentConsoleUser();
    if (!console || console->name == "loginwindow") return nullptr;
    return std::make_unique<std::uint64_t>(console->uid);
}

bool KillProcess(unsigned long long pid) {
    auto& processes = Platform::ProcessTable();
    processes.Signal(pid, SIGTERM);
    Platform::Sleeper().SleepFor(std::chrono::seconds(2));
    processes.Signal(pid, SIGKILL);
    return true;
}

std::map<std::string, Korvel::Common::SessionInfo> GetOpenedSessions() { return {}; }

bool CanListOpenedSessions() { return false; }

std::filesystem::path GetExecutableDirectory() { return Korvel::Common::Paths::ExecutablePath(); }

std::uint32_t GetThreadHandle() { return Platform::HostFacts().CurrentThreadNumber(); }

std::string ToUtf8(std::string&& text) { return std::move(text); }

std::string ToUtf8(const std::string& text) { return text; }

std::string AssignBufferData(const std::string& data) { return std::string(data.data(), data.size()); }

std::string GetPathPowershell() {
    KLOG_WRN("Not implemented.");
    return {};
}
