#include "Base/Common/IO/OperationTimeOut.h"

#include "Base/Common/Util/Logger.h"

#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/format.hpp>

#include <optional>
#include <thread>

namespace Korvel::Common::IO {

struct OperationTimeOut::Impl {
    Impl(boost::asio::io_context& context, std::chrono::milliseconds duration, std::function<void()> callback)
        : callback(std::move(callback)), duration(duration), timer(context), context(context),
          work(std::in_place, context.get_executor()) {}

    std::function<void()> callback;
    std::chrono::milliseconds duration;
    boost::asio::steady_timer timer;
    std::thread watchdog;
    boost::asio::io_context& context;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
};

OperationTimeOut::OperationTimeOut(boost::asio::io_context& context, std::chrono::milliseconds duration,
                                   std::function<void()> callback)
    : _impl(std::make_unique<Impl>(context, duration, std::move(callback))) {
    Impl* impl = _impl.get();
    impl->watchdog = std::thread([impl] {
        Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), "OP_TIMEOUT");
        impl->context.run();
    });
    StartTimer();
}

OperationTimeOut::~OperationTimeOut() {
    boost::system::error_code ignored;
    _impl->timer.cancel(ignored);
    _impl->work.reset();
    _impl->context.stop();
    if (_impl->watchdog.joinable()) _impl->watchdog.join();
}

void OperationTimeOut::StartTimer() {
    Impl* impl = _impl.get();
    impl->timer.expires_after(impl->duration);
    impl->timer.async_wait([impl](const boost::system::error_code& error) {
        if (error) return;
        try {
            impl->callback();
        } catch (const std::exception& exception) {
            KLOG_ERR(boost::format("Error on timeout handler: %1%") % exception.what());
        }
    });
}

void OperationTimeOut::Reset() {
    boost::system::error_code ignored;
    _impl->timer.cancel(ignored);
    StartTimer();
}

}  // namespace Korvel::Common::IO
