#pragma once

#include "Base/Common/Platform/Platform.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace Korvel::Testing {

namespace Platform = Korvel::Common::Platform;

/// A clock that stands still until the test moves it. Its conditions end a timed wait as soon as
/// the clock is moved (Set, Advance, or a FakeSleeper's sleep) to or past the wait's deadline, so
/// waits never take real time.
class FakeClock : public Platform::IClock {
public:
    explicit FakeClock(std::chrono::system_clock::time_point start = std::chrono::system_clock::time_point{
                           std::chrono::seconds(1709647629)});
    std::chrono::system_clock::time_point Now() const override;
    std::chrono::steady_clock::time_point SteadyNow() const override;
    std::unique_ptr<Platform::IClockCondition> NewCondition() const override;
    /// Sets the wall time (the monotonic time stays) and wakes the waiting conditions.
    void Set(std::chrono::system_clock::time_point now);
    /// Moves both times forward and wakes the waiting conditions.
    void Advance(std::chrono::milliseconds duration);
    /// Number of waits begun on this clock's conditions so far.
    std::uint64_t WaitsBegun() const;
    /// Blocks (real time, at most `timeout`, a bound for a broken test only) until `count` waits
    /// have begun on this clock's conditions: a test moves the clock once a thread has looked at
    /// the time and gone back to waiting.
    bool WaitForWaitsBegun(std::uint64_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

    struct State;

private:
    void Wake() const;

    std::shared_ptr<State> _state;
};

/// A sleeper that returns at once, advances its clock and records every duration.
class FakeSleeper : public Platform::ISleeper {
public:
    explicit FakeSleeper(std::shared_ptr<FakeClock> clock = nullptr) : _clock(std::move(clock)) {}
    void SleepFor(std::chrono::milliseconds duration) override;
    std::vector<std::chrono::milliseconds> Sleeps() const;
    /// Runs `hook` in every later sleep, on the sleeping thread, after the sleep is recorded (a
    /// test sees there what was done before the sleep, or acts in the middle of a wait).
    void OnSleep(std::function<void(std::chrono::milliseconds)> hook);

private:
    std::shared_ptr<FakeClock> _clock;
    std::function<void(std::chrono::milliseconds)> _hook;
    mutable std::mutex _mutex;
    std::vector<std::chrono::milliseconds> _sleeps;
};

/// Host facts set by the test.
class FakeHostFacts : public Platform::IHostFacts {
public:
    std::optional<std::filesystem::path> executablePath;
    std::uint32_t threadNumber = 0x1a2b;
    std::string nodeName = "testhost";
    unsigned hardwareThreads = 8;
    /// Available bytes per folder; the longest folder that holds a path answers for it.
    std::map<std::filesystem::path, std::uint64_t> freeSpace;
    /// Total bytes reported beside every available figure.
    std::uint64_t totalSpace = 1ULL << 40;

    std::optional<std::filesystem::path> ExecutablePath() const override { return executablePath; }
    std::uint32_t CurrentThreadNumber() const override { return threadNumber; }
    std::string NodeName() const override { return nodeName; }
    unsigned HardwareThreads() const override { return hardwareThreads; }
    std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& path) const override;
    std::optional<Platform::DiskSpace> DiskSpaceOf(const std::filesystem::path& path) const override;

    /// The kernel's name and release; empty stands for a failing uname.
    std::optional<Platform::KernelIdentity> kernel = Platform::KernelIdentity{"Darwin", "23.2.0"};
    std::vector<std::string> preferredLanguages = {"en-US"};
    /// Birth times by exact path; a path not listed has none.
    std::map<std::filesystem::path, std::chrono::system_clock::time_point> creationTimes;

    std::optional<Platform::KernelIdentity> Kernel() const override { return kernel; }
    std::vector<std::string> PreferredLanguages() const override { return preferredLanguages; }
    std::optional<std::chrono::system_clock::time_point> CreationTime(
        const std::filesystem::path& path) const override {
        const auto found = creationTimes.find(path);
        if (found == creationTimes.end()) return std::nullopt;
        return found->second;
    }
};

/// A process list set by the test; records every signal sent.
class FakeProcessTable : public Platform::IProcessTable {
public:
    struct SentSignal {
        std::uint64_t pid;
        int signal;
    };
    std::vector<Platform::ProcessEntry> processes;
    std::uint64_t currentPid = 4242;
    std::uint64_t currentSession = 4200;

    std::vector<Platform::ProcessEntry> List() const override { return processes; }
    std::optional<std::filesystem::path> ExecutablePath(std::uint64_t pid) const override;
    bool Signal(std::uint64_t pid, int signal) override;
    /// Records the signal; the error number of `signalErrors` for the pid, else 0 for a listed
    /// process and ESRCH for any other.
    int SendSignal(std::uint64_t pid, int signal) override;
    /// The footprint of `footprints` for the pid; absent when the pid is not there.
    std::optional<std::uint64_t> PhysicalFootprint(std::uint64_t pid) const override;
    std::uint64_t CurrentProcessId() const override { return currentPid; }
    std::uint64_t CurrentSessionId() const override { return currentSession; }
    std::vector<SentSignal> Signals() const;
    /// Session id and real user id of listed processes, by pid (a pid missing here is not running).
    std::map<std::uint64_t, std::uint64_t> sessionIds;
    std::map<std::uint64_t, std::uint32_t> realUserIds;
    /// Physical footprints in bytes, by pid (a pid missing here cannot be read).
    std::map<std::uint64_t, std::uint64_t> footprints;
    /// Error numbers that SendSignal gives, by pid.
    std::map<std::uint64_t, int> signalErrors;
    std::optional<std::uint64_t> SessionIdOf(std::uint64_t pid) const override;
    std::optional<std::uint32_t> RealUserIdOf(std::uint64_t pid) const override;

private:
    mutable std::mutex _mutex;
    std::vector<SentSignal> _signals;
};

/// A user database set by the test.
class FakeUserDirectory : public Platform::IUserDirectory {
public:
    std::vector<Platform::UserEntry> users;
    std::uint32_t effectiveUid = 0;
    std::uint32_t realUid = 0;
    /// What the enumerations yield, in order.
    std::vector<Platform::AccountEntry> accounts;
    std::vector<Platform::GroupEntry> groups;

    std::optional<Platform::UserEntry> ByName(const std::string& name) const override;
    std::optional<Platform::UserEntry> ById(std::uint32_t uid) const override;
    std::uint32_t EffectiveUserId() const override { return effectiveUid; }
    std::uint32_t RealUserId() const override { return realUid; }
    std::vector<Platform::AccountEntry> Accounts() const override { return accounts; }
    std::vector<Platform::GroupEntry> Groups() const override { return groups; }
};

/// The console owner set by the test: nobody, "loginwindow" or a user.
class FakeConsoleSession : public Platform::IConsoleSession {
public:
    std::optional<Platform::ConsoleUser> user;
    std::optional<Platform::ConsoleUser> CurrentConsoleUser() const override { return user; }
};

}  // namespace Korvel::Testing
