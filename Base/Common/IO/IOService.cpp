#include "Base/Common/IO/IOService.h"

#include "Base/Common/Util/Logger.h"

#include <utility>

#include <boost/asio/deadline_timer.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/format.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace Korvel::Common::IO {

namespace {

void Shielded(const std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error on IOService: %1%") % error.what());
    }
}

}  // namespace

struct IOService::Impl {
    std::atomic<bool> running{false};
    boost::asio::io_context context;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work =
        std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
            context.get_executor());
    std::thread worker;
    std::uint64_t nextTimer = 0;
    std::map<std::uint64_t, std::unique_ptr<boost::asio::deadline_timer>> timers;
    std::mutex timersMutex;
    std::mutex idsMutex;
    std::unordered_set<int> pendingIds;
};

IOService::IOService() : _impl(std::make_unique<Impl>()) {}

IOService::~IOService() {
    Stop();
    // Timers go before the context they were created on.
    std::lock_guard lock(_impl->timersMutex);
    _impl->timers.clear();
}

void IOService::Start() {
    if (_impl->running.exchange(true)) return;
    if (_impl->context.stopped()) _impl->context.restart();
    _impl->worker = std::thread([this] { Run(); });
}

void IOService::Run() {
    while (_impl->running.load()) {
        _impl->context.run();
        // run() returns only once the context is stopped; Stop clears the flag first.
        if (_impl->context.stopped()) break;
    }
}

void IOService::Stop() {
    _impl->running.store(false);
    if (_impl->worker.joinable()) {
        _impl->context.stop();
        _impl->worker.join();
    }
}

void IOService::Post(std::function<void()> task) {
    if (!_impl->running.load()) return;
    boost::asio::post(_impl->context, [task = std::move(task)] { Shielded(task); });
}

bool IOService::Post(int id, std::function<void()> task) {
    if (!_impl->running.load()) return false;
    std::lock_guard lock(_impl->idsMutex);
    if (!_impl->pendingIds.insert(id).second) return false;
    Impl* impl = _impl.get();
    boost::asio::post(_impl->context, [impl, id, task = std::move(task)] {
        Shielded(task);
        std::lock_guard idsLock(impl->idsMutex);
        impl->pendingIds.erase(id);
    });
    return true;
}

void IOService::Schedule(std::function<void()> task, const std::chrono::milliseconds& delay) {
    std::lock_guard lock(_impl->timersMutex);
    const std::uint64_t number = _impl->nextTimer++;
    auto timer =
        std::make_unique<boost::asio::deadline_timer>(_impl->context, boost::posix_time::milliseconds(delay.count()));
    Impl* impl = _impl.get();
    timer->async_wait([impl, number, task = std::move(task)](const boost::system::error_code& error) {
        if (error || !impl->running.load()) return;
        Shielded(task);
        boost::asio::post(impl->context, [impl, number] {
            std::lock_guard timersLock(impl->timersMutex);
            impl->timers.erase(number);
        });
    });
    _impl->timers.emplace(number, std::move(timer));
}

boost::asio::io_context& IOService::GetService() { return _impl->context; }

std::size_t IOService::TimerCount() const {
    std::lock_guard lock(_impl->timersMutex);
    return _impl->timers.size();
}

}  // namespace Korvel::Common::IO
