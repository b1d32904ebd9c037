#include "Tests/Support/FakePlatform.h"

#include <algorithm>

namespace Korvel::Testing {

FakeClock::FakeClock(std::chrono::system_clock::time_point start) : _now(start) {}

std::chrono::system_clock::time_point FakeClock::Now() const {
    std::lock_guard lock(_mutex);
    return _now;
}

std::chrono::steady_clock::time_point FakeClock::SteadyNow() const {
    std::lock_guard lock(_mutex);
    return _steady;
}

void FakeClock::Set(std::chrono::system_clock::time_point now) {
    std::lock_guard lock(_mutex);
    _now = now;
}

void FakeClock::Advance(std::chrono::milliseconds duration) {
    std::lock_guard lock(_mutex);
    _now += duration;
    _steady += duration;
}

void FakeSleeper::SleepFor(std::chrono::milliseconds duration) {
    {
        std::lock_guard lock(_mutex);
        _sleeps.push_back(duration);
    }
    if (_clock) _clock->Advance(duration);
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
