#pragma once

#include <memory>

namespace Korvel::Common::Platform {

/// The application event queue of a process that shows a status-bar icon.
class IEventQueue {
public:
    virtual ~IEventQueue() = default;
    /// Takes the next event of any kind and dispatches it to the application; with `wait` it waits
    /// for one without a time limit, without it it returns at once when none is queued.
    virtual void DispatchNext(bool wait) = 0;
};

/// This machine's queue: no event ever comes; waiting blocks the calling thread without using the
/// processor until a signal is handled.
std::shared_ptr<IEventQueue> HostEventQueue();

}  // namespace Korvel::Common::Platform
