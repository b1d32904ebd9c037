#include "CORE/ActionSystem/ThreadPool.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Base/Common/Util/SignalHandling.h"

#include <wx/log.h>
#include <boost/format.hpp>

#include <exception>
#include <future>
#include <optional>
#include <string>
#include <system_error>

namespace Korvel::CORE {

using Common::ActionResponse;
using Common::Logger;
using Common::ModuleAction;

ThreadPool::ThreadPool(std::weak_ptr<IActionsQueue> actions, std::weak_ptr<IActionsResponseQueue> responses,
                       std::size_t count)
    : _actions(std::move(actions)), _responses(std::move(responses)) {
    KLOG_ENTER();
    _threads.reserve(count);
    _threadIds.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        std::promise<void> started;
        auto running = started.get_future();
        _threads.emplace_back([this, index, started = std::move(started)]() mutable {
            _threadIds.push_back(GetThreadHandle());
            started.set_value();
            Task(index);
        });
        running.wait();
    }
}

ThreadPool::~ThreadPool() {
    KLOG_ENTER();
    JoinAll(true);
    KLOG_EXIT();
}

void ThreadPool::DropQueuedIfReleased() {
    if (_queued == 0 || !_actions.expired()) return;
    // Those actions will never be taken: they leave the pending count without a response.
    {
        std::lock_guard done(_doneMutex);
        _pending -= _queued;
        _done.notify_all();
    }
    _queued = 0;
}

void ThreadPool::AddAction(const ModuleAction& action) {
    std::lock_guard lock(_queueMutex);
    auto queue = _actions.lock();
    if (!queue) return;
    queue->push(action);
    ++_queued;
    ++_pending;
    _work.notify_one();
}

void ThreadPool::Task(std::size_t index) {
    const std::string name = "POOL<" + std::to_string(index) + ">";
    Logger* logger = Logger::GetInstance();
    SetThreadUnhandleCallback();
    {
        // Without an initialised wx every thread counts as its main thread and writes one global flag.
        static std::mutex wxLogMutex;
        std::lock_guard lock(wxLogMutex);
        wxLog::EnableLogging(true);
    }
    logger->RegisterThreadName(std::this_thread::get_id(), name);
    KLOG_INF("Thread fnc started");

    // A thread that starts after the stop still makes one pass, so every thread that was not
    // running an action pushes exactly one empty response at stop.
    do {
        ActionResponse response;
        // The logger may have been replaced meanwhile; the name goes with every pass.
        Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), name);
        try {
            std::optional<ModuleAction> action;
            {
                std::unique_lock lock(_queueMutex);
                std::shared_ptr<IActionsQueue> queue;
                _work.wait(lock, [&] {
                    if (_stop) return true;
                    queue = _actions.lock();
                    if (!queue) {
                        DropQueuedIfReleased();
                        return false;
                    }
                    return queue->size() > 0;
                });
                if (_stop) {
                    ++_pending;  // balanced below: this pass ran nothing
                } else {
                    action.emplace(queue->pop());
                    --_queued;
                }
            }
            if (action) {
                response.SetActionId(action->GetActionId());
                if (action->GetFunction()) {
                    if (Logger::IsEnabled(Logger::VER)) {
                        KLOG_VER(boost::format("Running thread task code: %1% id %2%") % action->GetActionCode() %
                                 action->GetActionId());
                        if (auto queue = _actions.lock())
                            KLOG_VER(boost::format("Thread queue size: %1%") % queue->size());
                    }
                    response = action->GetFunction()();
                    response.SetActionId(action->GetActionId());
                }
            }
        } catch (const std::system_error& error) {
            const std::string message = "Exception " + std::string(error.code().category().name()) + ":" +
                                        std::to_string(error.code().value()) + ". " + error.what();
            response.SetMessage(message);
            KLOG_ERR(message);
        } catch (const std::exception& error) {
            const char* what = error.what();
            const std::string message = what != nullptr ? what : "Invalid message";
            response.SetMessage(message);
            KLOG_ERR(message);
        } catch (...) {
            const std::string message = "Unknown exception caught by ThreadPool";
            response.SetMessage(message);
            KLOG_ERR(message);
        }
        {
            std::lock_guard done(_doneMutex);
            --_pending;
            _done.notify_all();
        }
        if (auto responses = _responses.lock()) responses->push(response);
    } while (!_stop);
    KLOG_INF("<<Thread fnc finished");
}

void ThreadPool::WaitAll() {
    KLOG_ENTER();
    KLOG_INF(boost::format(">>running threads %d") % _pending.load());
    {
        std::unique_lock done(_doneMutex);
        if (_pending > 0) {
            _done.wait(done, [this] {
                KLOG_INF(boost::format("running threads %d") % _pending.load());
                return _pending <= 0;
            });
        }
    }
    KLOG_EXIT();
}

void ThreadPool::JoinAll(bool waitPending) {
    KLOG_ENTER();
    std::lock_guard join(_joinMutex);
    if (!_joined) {
        if (waitPending) {
            {
                // Actions left in a released action queue will never run.
                std::lock_guard lock(_queueMutex);
                DropQueuedIfReleased();
            }
            WaitAll();
        }
        {
            std::lock_guard lock(_queueMutex);
            _stop = true;
            _work.notify_all();
        }
        for (auto& thread : _threads) {
            KLOG_INF(boost::format("join thread id %d ") % static_cast<unsigned long>(thread.native_handle()));
            if (thread.joinable()) thread.join();
        }
        _joined = true;
    }
    KLOG_INF("<<");
}

}  // namespace Korvel::CORE
