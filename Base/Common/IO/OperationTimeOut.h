#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace boost::asio {
class io_context;
}

namespace Korvel::Common::IO {

/// Watchdog that runs the caller's io_context on its own thread ("OP_TIMEOUT") and calls the
/// callback on that thread when `duration` passes; destruction disarms it and leaves the context
/// stopped. Whatever the callback touches must be used only by handlers of the same context.
class OperationTimeOut {
public:
    OperationTimeOut(boost::asio::io_context& context, std::chrono::milliseconds duration,
                     std::function<void()> callback);
    ~OperationTimeOut();
    OperationTimeOut(const OperationTimeOut&) = delete;
    OperationTimeOut& operator=(const OperationTimeOut&) = delete;

    /// Arms the timer `duration` from now (done on the context's thread).
    void StartTimer();
    /// Restarts the countdown from now (done on the context's thread).
    void Reset();

private:
    struct Impl;
    std::shared_ptr<Impl> _impl;
};

}  // namespace Korvel::Common::IO
