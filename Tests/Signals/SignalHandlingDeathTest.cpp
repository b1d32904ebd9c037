// Fatal-signal logging, checked in child processes (threadsafe death tests). The parent owns the
// test root; the child finds the log file through KORVEL_DEATH_LOG.
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProgramExit.h"
#include "Base/Common/Util/SignalHandling.h"

#include "Tests/Support/FaultSignal.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <thread>

using Korvel::Common::Logger;
using Korvel::Testing::FindLogLines;

namespace {

constexpr const char* LOG_ENV = "KORVEL_DEATH_LOG";

class SignalHandlingDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
        if (const char* inherited = std::getenv(LOG_ENV)) {
            // In the child: log straight into the parent's file, and end through the
            // program's terminate hook as the service does.
            Logger::SetLogName(inherited);
            std::set_terminate([] {
                Finally("Terminate called");
                std::abort();
            });
            return;
        }
        _root = std::make_unique<Korvel::Testing::TestRoot>();
        _logFile = _root->LogFile();
        std::filesystem::create_directories(_logFile.parent_path());
        setenv(LOG_ENV, _logFile.c_str(), 1);
    }
    void TearDown() override {
        if (_root) unsetenv(LOG_ENV);
    }

    std::unique_ptr<Korvel::Testing::TestRoot> _root;
    std::filesystem::path _logFile;
};

// The signal an integer division by zero raises, sent without the division (which would be
// undefined behaviour, stopped by the sanitizer before the handler runs).
void DivideInThread() {
    std::thread worker([] {
        SetThreadUnhandleCallback();
        Korvel::Testing::SendFaultSignal(SIGFPE, FPE_INTDIV);
    });
    worker.join();
}

// Overflows the stack on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
[[gnu::noinline]] int Recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

TEST_F(SignalHandlingDeathTest, IntegerDivisionLogsThenTerminates) {
    EXPECT_EXIT(DivideInThread(), ::testing::KilledBySignal(SIGABRT), "");
    const auto posix = FindLogLines(_logFile, "posix signal");
    const auto caught = FindLogLines(_logFile, "Low Level Exception = Caught SIGFPE: (integer divide by zero)");
    const auto last = FindLogLines(_logFile, "Terminate called. Last message.");
    ASSERT_EQ(posix.size(), 1u);
    ASSERT_EQ(caught.size(), 1u);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(posix[0].level, "INF");
    EXPECT_EQ(caught[0].level, "INF");
    const auto lines = Korvel::Testing::ReadLogLines(_logFile);
    const auto index = [&lines](const std::string& needle) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(needle) != std::string::npos) return i;
        return lines.size();
    };
    EXPECT_LT(index("posix signal"), index("Low Level Exception"));
    EXPECT_LT(index("Low Level Exception"), index("Terminate called"));
}

TEST_F(SignalHandlingDeathTest, InterruptExitsWithZero) {
    EXPECT_EXIT(
        {
            SetThreadUnhandleCallback();
            std::raise(SIGINT);
        },
        ::testing::ExitedWithCode(0), "");
    const auto lines =
        FindLogLines(_logFile, "Low Level Exception = Caught SIGINT: Interactive attention signal, (usually ctrl+c)");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
}

class LockingLogger : public Logger {
public:
    using Logger::FileMutex;
};

// The interrupted thread holds the log file's lock and is never resumed: the line and the exit
// must not wait for it.
void InterruptWhileHoldingTheLogLock() {
    auto* logger = new LockingLogger;
    Logger::GetInstance()->Swap(logger);
    std::thread worker([logger] {
        SetThreadUnhandleCallback();
        logger->FileMutex().lock();
        std::raise(SIGINT);
    });
    worker.join();
}

TEST_F(SignalHandlingDeathTest, InterruptOfAThreadHoldingTheLogLockStillLogsAndExits) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(InterruptWhileHoldingTheLogLock(), ::testing::ExitedWithCode(0), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(FindLogLines(_logFile, "posix signal").size(), 1u);
    EXPECT_EQ(
        FindLogLines(_logFile, "Low Level Exception = Caught SIGINT: Interactive attention signal, (usually ctrl+c)")
            .size(),
        1u);
}

// A child forked without exec has no exit thread of its own and must not reach its parent's.
int InterruptAForkedChild() {
    SetThreadUnhandleCallback();
    const pid_t child = fork();
    if (child == 0) {
        std::raise(SIGINT);
        _exit(5);  // not reached
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return 1;
    // Time for a wrongly woken exit thread of this process to end it with status 0.
    poll(nullptr, 0, 300);
    return WIFEXITED(status) ? 10 + WEXITSTATUS(status) : 2;
}

#ifdef __SANITIZE_THREAD__
// ThreadSanitizer turns its interceptors off in a child of a multithreaded process and leaves the
// signal pending there, so the child may also end through its own _exit(5).
constexpr bool CHILD_SIGNAL_MAY_STAY_PENDING = true;
#else
constexpr bool CHILD_SIGNAL_MAY_STAY_PENDING = false;
#endif

TEST_F(SignalHandlingDeathTest, InterruptInAForkedChildEndsOnlyTheChild) {
    const auto childEndedAlone = [](int status) {
        if (!WIFEXITED(status)) return false;
        return WEXITSTATUS(status) == 10 || (CHILD_SIGNAL_MAY_STAY_PENDING && WEXITSTATUS(status) == 15);
    };
    EXPECT_EXIT(std::exit(InterruptAForkedChild()), childEndedAlone, "");
    EXPECT_TRUE(FindLogLines(_logFile, "Caught SIGINT").empty());
}

TEST_F(SignalHandlingDeathTest, DeactivatedHandlerExitsQuietly) {
    EXPECT_EXIT(
        {
            SetThreadUnhandleCallback();
            DisableThreadUnhandle();
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(0), "");
    const auto lines = FindLogLines(_logFile, "Exiting due to low-level exception deactivated");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
    EXPECT_TRUE(FindLogLines(_logFile, "Low Level Exception").empty());
}

TEST_F(SignalHandlingDeathTest, UnknownIllegalInstructionCodeGivesNumber) {
    // raise() reports SI_TKILL, which the table does not hold.
    EXPECT_EXIT(
        {
            SetThreadUnhandleCallback();
            std::raise(SIGILL);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    const auto lines = FindLogLines(_logFile, "Low Level Exception = " + std::to_string(SIGILL));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].message.starts_with("Low Level Exception = " + std::to_string(SIGILL) + " ") ||
                lines[0].message == "Low Level Exception = " + std::to_string(SIGILL));
}

TEST_F(SignalHandlingDeathTest, StackOverflowStillLogs) {
    EXPECT_EXIT(
        {
            SetThreadUnhandleCallback();
            Recurse(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EQ(FindLogLines(_logFile, "Low Level Exception = Caught SIGSEGV: Segmentation Fault").size(), 1u);
    EXPECT_EQ(FindLogLines(_logFile, "Terminate called. Last message.").size(), 1u);
}

void FaultWhileLogFileIsLocked() {
    auto* logger = new LockingLogger;
    Logger::GetInstance()->Swap(logger);
    std::promise<void> locked;
    std::thread holder([logger, &locked] {
        logger->FileMutex().lock();
        locked.set_value();
        for (;;) pause();
    });
    holder.detach();
    locked.get_future().wait();
    SetThreadUnhandleCallback();
    std::raise(SIGSEGV);
}

TEST_F(SignalHandlingDeathTest, HeldLogLockDoesNotHangTheHandler) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(FaultWhileLogFileIsLocked(), ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(FindLogLines(_logFile, "posix signal").size(), 1u);
    EXPECT_EQ(FindLogLines(_logFile, "Low Level Exception = Caught SIGSEGV: Segmentation Fault").size(), 1u);
    EXPECT_EQ(FindLogLines(_logFile, "Terminate called. Last message.").size(), 1u);
}

TEST(SignalNames, TableAndLookup) {
    const auto names = Korvel::Common::BuildSignalNames();
    EXPECT_EQ(names.size(), 22u);
    siginfo_t info{};
    info.si_code = FPE_FLTDIV;
    EXPECT_EQ(Korvel::Common::SignalToString(names, SIGFPE, &info), "Caught SIGFPE: (floating-point divide by zero)");
    info.si_code = 99;
    EXPECT_EQ(Korvel::Common::SignalToString(names, SIGFPE, &info), std::to_string(SIGFPE));
    EXPECT_EQ(Korvel::Common::SignalToString(names, SIGSEGV, &info), "Caught SIGSEGV: Segmentation Fault");
    EXPECT_EQ(Korvel::Common::SignalToString(names, SIGUSR1, &info), std::to_string(SIGUSR1));
    SetThreadName("ignored");
}

}  // namespace
