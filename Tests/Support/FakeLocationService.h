#pragma once

#include "Base/Common/Platform/ILocationService.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace Korvel::Testing {

/// A scripted location service: off, or on with a fix from read k on, or a read that throws or
/// blocks until Unblock. Counts starts, stops and reads.
class FakeLocationService : public Korvel::Common::Platform::ILocationService {
public:
    using LocationFix = Korvel::Common::Platform::LocationFix;

    /// Turns the service on; the reads from `fromRead` (1 the first) on give `fix`, none when unset.
    void Script(std::optional<LocationFix> fix, int fromRead = 1);
    /// Every read throws std::runtime_error.
    void ThrowOnRead();
    /// Every read blocks until Unblock, then gives no fix.
    void BlockOnRead();
    void Unblock();

    bool Enabled() override;
    void StartUpdates() override;
    std::optional<LocationFix> Latest() override;
    void StopUpdates() override;

    int Starts() const;
    int Stops() const;
    int Reads() const;
    /// Waits (real time, at most `timeout`) until StopUpdates was called `count` times.
    bool WaitForStops(int count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    bool _enabled = false;
    std::optional<LocationFix> _fix;
    int _fromRead = 1;
    bool _throw = false;
    bool _block = false;
    int _starts = 0;
    int _stops = 0;
    int _reads = 0;
};

}  // namespace Korvel::Testing
