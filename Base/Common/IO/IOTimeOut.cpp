#include "Base/Common/IO/IOTimeOut.h"

#include <utility>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Korvel::Common::IO {

// The ticks wait on a condition that the disarm signals, so disarming ends the watchdog at once
// rather than at its next tick: a socket arms one watchdog per blocking call.
struct IOTimeOut::Impl {
    std::mutex mutex;
    std::condition_variable disarmed;
    boost::system::error_code error;
    std::atomic<bool> fired{false};
    std::atomic<bool> armed{true};
    std::thread watchdog;
};

IOTimeOut::IOTimeOut(std::chrono::milliseconds duration, std::function<void()> callback)
    : _impl(std::make_unique<Impl>()) {
    if (duration.count() <= 0) return;
    _impl->watchdog = std::thread([this, callback = std::move(callback), duration] { Run(callback, duration); });
}

IOTimeOut::~IOTimeOut() {
    {
        std::lock_guard<std::mutex> lock(_impl->mutex);
        _impl->armed.store(false);
    }
    _impl->disarmed.notify_all();
    if (_impl->watchdog.joinable()) _impl->watchdog.join();
}

void IOTimeOut::Run(const std::function<void()>& callback, std::chrono::milliseconds duration) {
    const long long ticks = duration.count() / 10;
    long long i = 0;
    {
        std::unique_lock<std::mutex> lock(_impl->mutex);
        for (; i < ticks && _impl->armed.load(); ++i) {
            if (_impl->disarmed.wait_for(lock, std::chrono::milliseconds(10), [this] { return !_impl->armed.load(); }))
                break;
        }
    }
    if (i < ticks) return;
    if (callback) callback();
    _impl->error = boost::asio::error::make_error_code(boost::asio::error::timed_out);
    _impl->fired.store(true, std::memory_order_release);
}

void IOTimeOut::Check() {
    if (_impl->fired.load(std::memory_order_acquire)) throw boost::system::system_error(_impl->error);
}

boost::system::error_code IOTimeOut::GetErrorCode() const {
    if (_impl->fired.load(std::memory_order_acquire)) return _impl->error;
    return {};
}

}  // namespace Korvel::Common::IO
