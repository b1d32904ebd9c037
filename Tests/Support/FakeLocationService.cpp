#include "Tests/Support/FakeLocationService.h"

#include <stdexcept>

namespace Korvel::Testing {

void FakeLocationService::Script(std::optional<LocationFix> fix, int fromRead) {
    std::lock_guard lock(_mutex);
    _enabled = true;
    _fix = fix;
    _fromRead = fromRead;
}

void FakeLocationService::ThrowOnRead() {
    std::lock_guard lock(_mutex);
    _enabled = true;
    _throw = true;
}

void FakeLocationService::BlockOnRead() {
    std::lock_guard lock(_mutex);
    _enabled = true;
    _block = true;
}

void FakeLocationService::Unblock() {
    std::lock_guard lock(_mutex);
    _block = false;
    _changed.notify_all();
}

bool FakeLocationService::Enabled() {
    std::lock_guard lock(_mutex);
    return _enabled;
}

void FakeLocationService::StartUpdates() {
    std::lock_guard lock(_mutex);
    ++_starts;
}

std::optional<FakeLocationService::LocationFix> FakeLocationService::Latest() {
    std::unique_lock lock(_mutex);
    ++_reads;
    if (_throw) throw std::runtime_error("the location service failed");
    if (_block) {
        _changed.wait(lock, [this] { return !_block; });
        return std::nullopt;
    }
    if (_reads >= _fromRead) return _fix;
    return std::nullopt;
}

void FakeLocationService::StopUpdates() {
    std::lock_guard lock(_mutex);
    ++_stops;
    _changed.notify_all();
}

int FakeLocationService::Starts() const {
    std::lock_guard lock(_mutex);
    return _starts;
}

int FakeLocationService::Stops() const {
    std::lock_guard lock(_mutex);
    return _stops;
}

int FakeLocationService::Reads() const {
    std::lock_guard lock(_mutex);
    return _reads;
}

bool FakeLocationService::WaitForStops(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, timeout, [&] { return _stops >= count; });
}

}  // namespace Korvel::Testing
