#include "Base/Common/IO/IOTimeOut.h"

#include <utility>

#include <boost/asio/deadline_timer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <thread>

namespace Korvel::Common::IO {

struct IOTimeOut::Impl {
    boost::asio::io_context context;
    boost::asio::deadline_timer timer{context};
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
    _impl->armed.store(false);
    try {
        boost::system::error_code ignored;
        _impl->timer.cancel(ignored);
        _impl->context.stop();
    } catch (...) {
    }
    if (_impl->watchdog.joinable()) _impl->watchdog.join();
}

void IOTimeOut::Run(const std::function<void()>& callback, std::chrono::milliseconds duration) {
    const long long ticks = duration.count() / 10;
    long long i = 0;
    for (; i < ticks && _impl->armed.load(); ++i) {
        boost::system::error_code error;
        _impl->timer.expires_from_now(boost::posix_time::milliseconds(10));
        _impl->timer.wait(error);
        if (error == boost::asio::error::operation_aborted) break;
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
