#include "Base/Common/IO/IOServiceTimeout.h"

#include "Base/Common/Util/Logger.h"

#include <boost/asio/error.hpp>
#include <boost/format.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <mutex>

namespace Korvel::Common::IO {

// Shared with the scheduled task, which may run after the watchdog is gone.
struct IOServiceTimeout::State {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> timedOut{false};
    mutable std::mutex mutex;
    boost::system::error_code error;
};

IOServiceTimeout::IOServiceTimeout(IOService& service, std::chrono::milliseconds duration,
                                   std::function<void()> callback)
    : _state(std::make_shared<State>()) {
    if (duration.count() <= 0) return;
    service.Schedule(
        [state = _state, callback = std::move(callback)] {
            if (state->cancelled.load()) return;
            {
                std::lock_guard lock(state->mutex);
                state->error = boost::asio::error::make_error_code(boost::asio::error::timed_out);
            }
            state->timedOut.store(true);
            try {
                if (callback) callback();
            } catch (const std::exception& error) {
                KLOG_ERR(boost::format("Error en callback: %1%") % error.what());
            }
        },
        duration);
}

IOServiceTimeout::~IOServiceTimeout() { _state->cancelled.store(true); }

void IOServiceTimeout::Check() {
    if (_state->timedOut.load())
        throw boost::system::system_error(boost::asio::error::make_error_code(boost::asio::error::timed_out));
}

boost::system::error_code IOServiceTimeout::GetErrorCode() const {
    std::lock_guard lock(_state->mutex);
    return _state->error;
}

}  // namespace Korvel::Common::IO
