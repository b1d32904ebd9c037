#include "Tests/Support/FakePlatform.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>

namespace Korvel::Testing {

struct FakeClock::State {
    /// What one condition blocks on; the clock wakes it when the time moves.
    struct Waker {
        std::mutex mutex;
        std::condition_variable condition;
    };

    mutable std::mutex mutex;
    std::chrono::system_clock::time_point now;
    std::chrono::steady_clock::time_point steady{};
    std::vector<std::weak_ptr<Waker>> wakers;
    std::uint64_t waitsBegun = 0;
    mutable std::condition_variable waitBegun;
};

namespace {

using State = FakeClock::State;

// Lock order: the caller's mutex, then a waker's, then the clock state's. The clock moves its
// time under the state mutex alone and only then takes each waker's mutex to wake it, so a wait
// that saw the old time is already blocked when the wake-up comes.
class FakeCondition : public Platform::IClockCondition {
public:
    explicit FakeCondition(std::shared_ptr<State> state)
        : _state(std::move(state)), _waker(std::make_shared<State::Waker>()) {
        std::lock_guard lock(_state->mutex);
        _state->wakers.push_back(_waker);
    }

    void NotifyAll() override {
        std::lock_guard wake(_waker->mutex);
        _waker->condition.notify_all();
    }
    void Wait(std::unique_lock<std::mutex>& lock) override {
        Block(lock, [](const State&) { return true; });
    }
    std::cv_status WaitUntil(std::unique_lock<std::mutex>& lock,
                             std::chrono::system_clock::time_point deadline) override {
        return Block(lock, [deadline](const State& state) { return state.now < deadline; });
    }
    std::cv_status WaitUntil(std::unique_lock<std::mutex>& lock,
                             std::chrono::steady_clock::time_point deadline) override {
        return Block(lock, [deadline](const State& state) { return state.steady < deadline; });
    }

private:
    template <typename Before>
    bool Ask(Before before) const {
        std::lock_guard lock(_state->mutex);
        return before(*_state);
    }

    // One wait while `before` holds for the clock's time; timeout once it no longer does.
    template <typename Before>
    std::cv_status Block(std::unique_lock<std::mutex>& lock, Before before) {
        std::unique_lock wake(_waker->mutex);
        {
            std::lock_guard state(_state->mutex);
            if (!before(*_state)) return std::cv_status::timeout;
            ++_state->waitsBegun;
            _state->waitBegun.notify_all();
        }
        lock.unlock();
        _waker->condition.wait(wake);
        const bool early = Ask(before);
        wake.unlock();
        lock.lock();
        return early ? std::cv_status::no_timeout : std::cv_status::timeout;
    }

    std::shared_ptr<State> _state;
    std::shared_ptr<State::Waker> _waker;
};

}  // namespace

FakeClock::FakeClock(std::chrono::system_clock::time_point start) : _state(std::make_shared<State>()) {
    _state->now = start;
}

std::chrono::system_clock::time_point FakeClock::Now() const {
    std::lock_guard lock(_state->mutex);
    return _state->now;
}

std::chrono::steady_clock::time_point FakeClock::SteadyNow() const {
    std::lock_guard lock(_state->mutex);
    return _state->steady;
}

std::unique_ptr<Platform::IClockCondition> FakeClock::NewCondition() const {
    return std::make_unique<FakeCondition>(_state);
}

void FakeClock::Set(std::chrono::system_clock::time_point now) {
    {
        std::lock_guard lock(_state->mutex);
        _state->now = now;
    }
    Wake();
}

void FakeClock::Advance(std::chrono::milliseconds duration) {
    {
        std::lock_guard lock(_state->mutex);
        _state->now += duration;
        _state->steady += duration;
    }
    Wake();
}

void FakeClock::Wake() const {
    std::vector<std::shared_ptr<State::Waker>> wakers;
    {
        std::lock_guard lock(_state->mutex);
        std::erase_if(_state->wakers, [](const auto& waker) { return waker.expired(); });
        for (const auto& waker : _state->wakers)
            if (auto alive = waker.lock()) wakers.push_back(std::move(alive));
    }
    for (const auto& waker : wakers) {
        std::lock_guard wake(waker->mutex);
        waker->condition.notify_all();
    }
}

std::uint64_t FakeClock::WaitsBegun() const {
    std::lock_guard lock(_state->mutex);
    return _state->waitsBegun;
}

bool FakeClock::WaitForWaitsBegun(std::uint64_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_state->mutex);
    return _state->waitBegun.wait_for(lock, timeout, [&] { return _state->waitsBegun >= count; });
}

void FakeSleeper::SleepFor(std::chrono::milliseconds duration) {
    std::function<void(std::chrono::milliseconds)> hook;
    {
        std::lock_guard lock(_mutex);
        _sleeps.push_back(duration);
        hook = _hook;
    }
    if (hook) hook(duration);
    if (_clock) _clock->Advance(duration);
}

void FakeSleeper::OnSleep(std::function<void(std::chrono::milliseconds)> hook) {
    std::lock_guard lock(_mutex);
    _hook = std::move(hook);
}

std::vector<std::chrono::milliseconds> FakeSleeper::Sleeps() const {
    std::lock_guard lock(_mutex);
    return _sleeps;
}

std::optional<std::uint64_t> FakeHostFacts::FreeSpace(const std::filesystem::path& path) const {
    // The longest configured folder that holds the path answers.
    std::optional<std::uint64_t> answer;
    std::size_t longest = 0;
    for (const auto& [folder, bytes] : freeSpace) {
        const auto text = folder.string();
        if (path.string().starts_with(text) && text.size() >= longest) {
            longest = text.size();
            answer = bytes;
        }
    }
    return answer;
}

std::optional<Platform::DiskSpace> FakeHostFacts::DiskSpaceOf(const std::filesystem::path& path) const {
    const auto available = FreeSpace(path);
    if (!available) return std::nullopt;
    return Platform::DiskSpace{*available, totalSpace};
}

std::optional<std::filesystem::path> FakeProcessTable::ExecutablePath(std::uint64_t pid) const {
    for (const auto& process : processes)
        if (process.pid == pid && !process.exe.empty()) return process.exe;
    return std::nullopt;
}

bool FakeProcessTable::Signal(std::uint64_t pid, int signal) {
    std::lock_guard lock(_mutex);
    _signals.push_back({pid, signal});
    return std::any_of(processes.begin(), processes.end(), [pid](const auto& p) { return p.pid == pid; });
}

int FakeProcessTable::SendSignal(std::uint64_t pid, int signal) {
    std::lock_guard lock(_mutex);
    _signals.push_back({pid, signal});
    if (const auto found = signalErrors.find(pid); found != signalErrors.end()) return found->second;
    return std::any_of(processes.begin(), processes.end(), [pid](const auto& p) { return p.pid == pid; }) ? 0 : ESRCH;
}

std::optional<std::uint64_t> FakeProcessTable::PhysicalFootprint(std::uint64_t pid) const {
    const auto found = footprints.find(pid);
    if (found == footprints.end()) return std::nullopt;
    return found->second;
}

std::optional<std::uint64_t> FakeProcessTable::SessionIdOf(std::uint64_t pid) const {
    const auto found = sessionIds.find(pid);
    if (found == sessionIds.end()) return std::nullopt;
    return found->second;
}

std::optional<std::uint32_t> FakeProcessTable::RealUserIdOf(std::uint64_t pid) const {
    const auto found = realUserIds.find(pid);
    if (found == realUserIds.end()) return std::nullopt;
    return found->second;
}

std::vector<FakeProcessTable::SentSignal> FakeProcessTable::Signals() const {
    std::lock_guard lock(_mutex);
    return _signals;
}

std::optional<Platform::UserEntry> FakeUserDirectory::ByName(const std::string& name) const {
    for (const auto& user : users)
        if (user.name == name) return user;
    return std::nullopt;
}

std::optional<Platform::UserEntry> FakeUserDirectory::ById(std::uint32_t uid) const {
    for (const auto& user : users)
        if (user.uid == uid) return user;
    return std::nullopt;
}

}  // namespace Korvel::Testing
