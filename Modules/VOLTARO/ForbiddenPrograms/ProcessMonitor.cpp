#include "Modules/VOLTARO/ForbiddenPrograms/ProcessMonitor.h"

#include "Base/Common/Util/Logger.h"

namespace Korvel::Voltaro {

namespace {

void OnlyWindows() {
    KLOG_ENTER();
    KLOG_DBG("only windows");
    KLOG_EXIT();
}

}  // namespace

ProcessMonitor::ProcessMonitor(Callback callback) : _callback(std::move(callback)) {}

void ProcessMonitor::Start() { OnlyWindows(); }
void ProcessMonitor::Stop() { OnlyWindows(); }
void ProcessMonitor::Run() { OnlyWindows(); }

std::string ProcessMonitor::ReadCommandLine(std::uint32_t) {
    KLOG_DBG("only windows");
    return {};
}

std::string ProcessMonitor::ReadMSI(std::uint32_t) {
    KLOG_DBG("only windows");
    return {};
}

}  // namespace Korvel::Voltaro
