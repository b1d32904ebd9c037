#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace boost::asio {
class io_context;
}

namespace Korvel::Common::IO {

/// A single-threaded executor: one asio io_context run by exactly one worker thread.
class IOService {
public:
    IOService();
    /// Stops the worker; queued tasks and waiting timers never run.
    ~IOService();
    IOService(const IOService&) = delete;
    IOService& operator=(const IOService&) = delete;

    /// Starts the worker thread; does nothing when already running.
    void Start();
    /// Stops the context and joins the worker; call it from another thread than the worker.
    void Stop();
    /// Queues `task` when running; drops it silently otherwise.
    void Post(std::function<void()> task);
    /// Queues `task` unless not running or a task with the same id is still pending.
    bool Post(int id, std::function<void()> task);
    /// Runs `task` once on the worker after `delay`; accepted whether running or not.
    void Schedule(std::function<void()> task, const std::chrono::milliseconds& delay);
    /// The context, for callers that create their own asio objects on this service.
    boost::asio::io_context& GetService();
    /// Number of timer entries still held (scheduled and not yet cleaned up).
    std::size_t TimerCount() const;

private:
    void Run();
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Korvel::Common::IO
