#pragma once

#include "Base/Common/Platform/Host/HostClock.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/CommunicationSystem/IPC/IPCBase.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/PeerProcess.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Korvel::Testing::IPC {

using namespace std::chrono_literals;

/// Queue names of one test case: the prefix keeps parallel tests and other processes apart. Short
/// (the process id and a digest of the test's name), for the system's limit on a socket's path.
inline CORE::IPCQueueNames UniqueQueueNames(const std::string& suffix = "") {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto digest = std::hash<std::string>{}(std::string(test->test_suite_name()) + "." + test->name() + suffix);
    char tag[40];
    std::snprintf(tag, sizeof tag, "KT%d_%08zx", static_cast<int>(::getpid()), digest & 0xffffffffU);
    CORE::IPCQueueNames names;
    names.registerQueue = std::string(tag) + "_REG";
    names.serviceToUserPrefix = std::string(tag) + "_S2U_";
    names.userToServicePrefix = std::string(tag) + "_U2S_";
    return names;
}

/// The real sleeper that also records every duration (real waits: the queue library waits on the
/// real clock).
class RecordingSleeper : public Common::Platform::ISleeper {
public:
    void SleepFor(std::chrono::milliseconds duration) override {
        {
            std::lock_guard lock(_mutex);
            _sleeps.push_back(duration);
        }
        _host.SleepFor(duration);
    }
    std::size_t Count(std::chrono::milliseconds duration) const {
        std::lock_guard lock(_mutex);
        return static_cast<std::size_t>(std::count(_sleeps.begin(), _sleeps.end(), duration));
    }

private:
    Common::Platform::Host::HostSleeper _host;
    mutable std::mutex _mutex;
    std::vector<std::chrono::milliseconds> _sleeps;
};

/// A bare endpoint whose queue operations the test calls directly, to play the other side or
/// break a queue; its main thread only counts its starts and idles.
class QueueBench : public CORE::IPCBase {
public:
    explicit QueueBench(CORE::IPCQueueNames names = UniqueQueueNames(), CORE::IPCTimes times = {})
        : IPCBase(std::move(names), times) {}
    ~QueueBench() override { StopMainReaderThread(); }

    using IPCBase::CreateQueue;
    using IPCBase::DeliverKept;
    using IPCBase::ForgetQueue;
    using IPCBase::OpenQueue;
    using IPCBase::PostNewMessage;
    using IPCBase::QueueCreator;
    using IPCBase::QueuePresent;
    using IPCBase::ReadRegisterQueue;
    using IPCBase::ReadTransportQueue;
    using IPCBase::SetMessageCallback;
    using IPCBase::StartMainReaderThread;
    using IPCBase::StopMainReaderThread;
    using IPCBase::TryDeleteQueue;
    using IPCBase::WriteQueue;
    const CORE::IPCQueueNames& Names() const { return _names; }

    std::atomic<int> threadsStarted{0};

protected:
    void ThreadEntry(std::promise<void> started) override {
        _running.store(true);
        ++threadsStarted;  // before the starter wakes, which reads it at once
        started.set_value();
        while (_continue.load()) std::this_thread::sleep_for(10ms);
        _running.store(false);
    }
};

/// Polls (real time, a bound for a broken test only) until the condition holds.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

/// Number of log lines whose message contains the text.
inline std::size_t LogCount(const TestRoot& root, const std::string& text) {
    return FindLogLines(root.LogFile(), text).size();
}

/// The folder of the service's queues (record channels) below the test root.
inline std::filesystem::path QueueFolder() { return Common::Platform::SystemPath("/var/run/korvel-ipc"); }

/// "uid mode" of a queue's socket, from the real `stat`; empty when it is missing.
inline std::string StatQueue(const std::string& name) {
    std::string output;
    if (!Common::Platform::RecordChannels().Exists(name)) return {};
    if (RunProgram({"/usr/bin/stat", "-c", "%u %a", (QueueFolder() / name).string()}, &output) != 0) return {};
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

/// The test root with real time and real sleeps, and the log at its most detailed level.

class IPCTestBase : public ::testing::Test {
protected:
    IPCTestBase() {
        root.UseHostClock();
        auto services = Common::Platform::Current();
        services.sleeper = sleeper;
        Common::Platform::Replace(std::move(services));
        auto* logger = Common::Logger::GetInstance();
        logger->SetLogFileName();
        logger->SetLogLevel(std::string("7"));
    }
    ~IPCTestBase() override {
        // Queues a failed case left behind do not outlive it.
        QueueBench cleaner;
        for (const auto& name : leftovers)
            if (Common::Platform::RecordChannels().Exists(name)) cleaner.TryDeleteQueue(name);
    }

    TestRoot root;
    std::shared_ptr<RecordingSleeper> sleeper = std::make_shared<RecordingSleeper>();
    std::vector<std::string> leftovers;
};

}  // namespace Korvel::Testing::IPC
