#pragma once

#include <memory>
#include <mutex>
#include <thread>

namespace Korvel::Voltaro {

/// The background worker that follows USB activity for the power inventory. On this platform the
/// worker only logs that the track exists on Windows alone.
class UsbTrack {
public:
    /// Idle: no worker, not running.
    UsbTrack();
    /// Calls Stop(); a worker still attached is told to end and joined.
    ~UsbTrack();
    UsbTrack(const UsbTrack&) = delete;
    UsbTrack& operator=(const UsbTrack&) = delete;

    /// Starts the worker unless one runs or another caller is starting it ("USB Track already running").
    void StartUsbTrack();
    /// Clears the running flag, calls Stop() and joins the worker when there is one.
    void StopUsbTrack();
    /// Ends the platform's tracking; here it only logs "Only Windows ".
    void Stop();
    /// Whether a worker was started and not stopped.
    bool IsRunning() const;

private:
    /// The worker's body.
    void RunUsbTrack();
    /// Clears the running flag and joins the worker, if any.
    void JoinWorker();

    /// The platform's tracking state; stays empty here.
    struct Platform;

    std::thread _worker;
    std::mutex _lock;
    /// Guards the running flag and the worker object between starts and stops of several threads.
    mutable std::mutex _stateMutex;
    bool _running = false;
    std::unique_ptr<Platform> _platform;
};

}  // namespace Korvel::Voltaro
