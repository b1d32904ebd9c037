#pragma once

#include "Base/Common/IO/IOService.h"

#include <boost/system/error_code.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace Korvel::Common::IO {

/// Watchdog scheduled on an IOService; destruction before its time means it never fires.
class IOServiceTimeout {
public:
    /// A duration of zero or less never fires.
    IOServiceTimeout(IOService& service, std::chrono::milliseconds duration, std::function<void()> callback);
    ~IOServiceTimeout();
    IOServiceTimeout(const IOServiceTimeout&) = delete;
    IOServiceTimeout& operator=(const IOServiceTimeout&) = delete;

    /// Throws boost::system::system_error(timed_out) once the watchdog has fired.
    void Check();
    /// A copy of the stored error code (clear until fired).
    boost::system::error_code GetErrorCode() const;

    struct State;

private:
    std::shared_ptr<State> _state;
};

}  // namespace Korvel::Common::IO
