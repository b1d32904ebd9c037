#pragma once
// One run of a job at a time, without losing a request that comes while it runs.
//
// A caller that finds the job running returns at once; the run in progress then goes once more
// when it is done, so whatever the late caller wanted done (a file placed in the out folder, a
// message queued) is seen by that extra pass. Any number of late requests during one pass make one
// extra pass.

#include <atomic>
#include <mutex>

namespace Korvel::Common {

class CoalescedRun {
public:
    /// Runs `pass` (a callable returning bool) unless another call is running it: then returns
    /// false at once, and the running call makes one more pass after its current one. `pass`
    /// returns whether a requested further pass may run (false ends the run, after a failure for
    /// example; the late request then waits for the next call).
    template <class Pass>
    bool Run(Pass&& pass) {
        // Asked before the lock is tried: either this call takes the lock, or the holder sees the
        // request after it has let the lock go.
        _asked.store(true);
        std::unique_lock lock(_mutex, std::try_to_lock);
        if (!lock.owns_lock()) return false;
        for (;;) {
            _asked.store(false);
            if (!pass()) return true;
            lock.unlock();
            // Another caller that took the lock meanwhile runs the pass itself.
            if (!_asked.load() || !lock.try_lock()) return true;
        }
    }

private:
    std::mutex _mutex;
    std::atomic<bool> _asked{false};
};

}  // namespace Korvel::Common
