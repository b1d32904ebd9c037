#include "Base/Common/Util/ProcessInformation.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <stdexcept>

namespace Korvel::Common {

std::vector<ProcessItem> ProcessInformation::GetRunningUserProcesses() const {
    KLOG_ENTER();
    std::vector<ProcessItem> processes;
    if (const auto pid = GetPID(USER_PROCESS_NAME); pid != 0) {
        ProcessItem item;
        item.processId = pid;
        item.processName = USER_PROCESS_NAME;
        processes.push_back(std::move(item));
    }
    KLOG_EXIT();
    return processes;
}

std::uint32_t ProcessInformation::GetPID(const std::string& name) const {
    for (const auto& process : Platform::ProcessTable().List())
        if (process.name == name) return process.pid;
    return 0;
}

namespace {
[[noreturn]] void NotImplemented() { throw std::runtime_error("not implemented yet"); }
}  // namespace

ProcessItem ProcessInformation::GetProcessByExecutablePath(const std::string&) const { NotImplemented(); }
ProcessItem ProcessInformation::GetProcessByName(const std::string&) const { NotImplemented(); }
ProcessItem ProcessInformation::GetProcessByPid(std::uint32_t) const { NotImplemented(); }
ProcessItem ProcessInformation::GetProcessBySessionId(std::uint32_t) const { NotImplemented(); }
ProcessItem ProcessInformation::GetProcessInformation(const std::string&) const { NotImplemented(); }

}  // namespace Korvel::Common
