#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace boost::system {
class error_code;
}

namespace Korvel::Common::IO {

/// Watchdog with its own thread counting 10 ms ticks; remembers the time-out for Check(). The
/// callback runs on that thread: it must not touch a socket another thread may be using (a socket
/// is cancelled through its own context, as OperationTimeOut does).
class IOTimeOut {
public:
    /// A duration of zero or less never fires.
    IOTimeOut(std::chrono::milliseconds duration, std::function<void()> callback);
    /// Disarms and joins within about one tick.
    ~IOTimeOut();
    IOTimeOut(const IOTimeOut&) = delete;
    IOTimeOut& operator=(const IOTimeOut&) = delete;

    /// Throws boost::system::system_error(timed_out) once the watchdog has fired.
    void Check();
    /// A copy of the stored error code (clear until fired).
    boost::system::error_code GetErrorCode() const;

private:
    void Run(const std::function<void()>& callback, std::chrono::milliseconds duration);
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Korvel::Common::IO
