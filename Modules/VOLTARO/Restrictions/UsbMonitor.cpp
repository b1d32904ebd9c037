#include "Modules/VOLTARO/Restrictions/UsbMonitor.h"

#include "Base/Common/Util/Logger.h"

namespace Korvel::Voltaro {

namespace {

void OnlyWindows() {
    KLOG_ENTER();
    KLOG_ERR("Only Windows");
    KLOG_EXIT();
}

}  // namespace

UsbMonitor::UsbMonitor(bool restriction) : _restriction(restriction) {
    KLOG_ENTER();
    KLOG_INF("Start restrictions policy");
    StartMonitorUSB();
    StartMonitorMobile();
    KLOG_EXIT();
}

void UsbMonitor::StartMonitorUSB() { OnlyWindows(); }
void UsbMonitor::StartMonitorMobile() { OnlyWindows(); }
void UsbMonitor::StopMonitor() { OnlyWindows(); }
void UsbMonitor::StopMonitorUSB() { OnlyWindows(); }
void UsbMonitor::StopMonitorMobile() { OnlyWindows(); }

}  // namespace Korvel::Voltaro
