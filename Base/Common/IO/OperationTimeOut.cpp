#include "Base/Common/IO/OperationTimeOut.h"

#include "Base/Common/Util/Logger.h"

#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/format.hpp>

#include <optional>
#include <thread>

namespace Korvel::Common::IO {

struct OperationTimeOut::Impl {
    Impl(boost::asio::io_context& context, std::chrono::milliseconds duration, std::function<void()> callback)
        : callback(std::move(callback)),
          duration(duration),
          timer(context),
          context(context),
          work(std::in_place, context.get_executor()) {}

    // Runs on the context's thread (or before that thread exists).
    void Arm(const std::weak_ptr<Impl>& self) {
        timer.expires_after(duration);
        timer.async_wait([self](const boost::system::error_code& error) {
            if (error) return;
            const auto impl = self.lock();
            if (!impl) return;
            try {
                impl->callback();
            } catch (const std::exception& exception) {
                KLOG_ERR(boost::format("Error on timeout handler: %1%") % exception.what());
            }
        });
    }

    std::function<void()> callback;
    std::chrono::milliseconds duration;
    boost::asio::steady_timer timer;
    std::thread watchdog;
    boost::asio::io_context& context;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
};

OperationTimeOut::OperationTimeOut(boost::asio::io_context& context, std::chrono::milliseconds duration,
                                   std::function<void()> callback)
    : _impl(std::make_shared<Impl>(context, duration, std::move(callback))) {
    // Armed before the thread exists: from then on only that thread touches the timer.
    _impl->Arm(_impl);
    Impl* impl = _impl.get();
    impl->watchdog = std::thread([impl] {
        Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), "OP_TIMEOUT");
        impl->context.run();
    });
}

OperationTimeOut::~OperationTimeOut() {
    _impl->work.reset();
    _impl->context.stop();
    if (_impl->watchdog.joinable()) _impl->watchdog.join();
    // The thread is gone: the timer is this thread's alone now.
    boost::system::error_code ignored;
    _impl->timer.cancel(ignored);
}

void OperationTimeOut::StartTimer() {
    boost::asio::post(_impl->context, [self = std::weak_ptr<Impl>(_impl)] {
        if (const auto impl = self.lock()) impl->Arm(impl);
    });
}

void OperationTimeOut::Reset() {
    boost::asio::post(_impl->context, [self = std::weak_ptr<Impl>(_impl)] {
        const auto impl = self.lock();
        if (!impl) return;
        boost::system::error_code ignored;
        impl->timer.cancel(ignored);
        impl->Arm(impl);
    });
}

}  // namespace Korvel::Common::IO
