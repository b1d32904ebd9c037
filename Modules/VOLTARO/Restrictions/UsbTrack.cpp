#include "Modules/VOLTARO/Restrictions/UsbTrack.h"

#include "Base/Common/Util/Logger.h"

namespace Korvel::Voltaro {

struct UsbTrack::Platform {};

UsbTrack::UsbTrack() = default;

UsbTrack::~UsbTrack() {
    Stop();
    // A worker still attached would end the process when its thread object is destroyed.
    JoinWorker();
}

void UsbTrack::StartUsbTrack() {
    KLOG_ENTER();
    std::unique_lock guard(_lock, std::defer_lock);
    if (IsRunning() || !guard.try_lock()) {
        KLOG_INF("USB Track already running");
        KLOG_EXIT();
        return;
    }
    {
        std::lock_guard state(_stateMutex);
        if (_running) {
            KLOG_INF("USB Track already running");
            KLOG_EXIT();
            return;
        }
        KLOG_DBG("USB Track start running");
        _running = true;
        // A worker that ended on its own and was never stopped is joined before it is replaced.
        if (_worker.joinable()) _worker.join();
        _worker = std::thread([this] { RunUsbTrack(); });
    }
    KLOG_EXIT();
}

void UsbTrack::StopUsbTrack() {
    KLOG_DBG("USB Track stop running");
    {
        std::lock_guard state(_stateMutex);
        _running = false;
    }
    Stop();
    JoinWorker();
}

void UsbTrack::Stop() {
    KLOG_ENTER();
    KLOG_INF("Only Windows ");
    KLOG_EXIT();
}

bool UsbTrack::IsRunning() const {
    std::lock_guard state(_stateMutex);
    return _running;
}

void UsbTrack::RunUsbTrack() {
    KLOG_ENTER();
    KLOG_INF("Only Windows ");
    KLOG_EXIT();
}

void UsbTrack::JoinWorker() {
    std::thread worker;
    {
        std::lock_guard state(_stateMutex);
        _running = false;
        worker = std::move(_worker);
    }
    if (worker.joinable()) worker.join();
}

}  // namespace Korvel::Voltaro
