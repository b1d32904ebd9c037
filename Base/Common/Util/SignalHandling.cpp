#include "Base/Common/Util/SignalHandling.h"

#include "Base/Common/Util/AgentProcessFunctions.h"
#include "Base/Common/Util/Logger.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::atomic<bool> DisableExceptions{false};

constexpr std::size_t ALTERNATE_STACK_SIZE = 131072;
// How long the handler waits for a log file lock that another thread (or the faulting one) holds.
constexpr std::chrono::milliseconds HANDLER_LOCK_WAIT{100};

// The thread's alternate stack: registered once, unregistered before it is freed at thread exit.
struct AlternateStack {
    std::unique_ptr<char[]> memory;
    ~AlternateStack() {
        if (!memory) return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_ONSTACK) != 0) {
            // Exiting from the handler itself: this stack is still in use.
            (void)memory.release();
            return;
        }
        stack_t disable{};
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
    }
};

thread_local AlternateStack t_stack;

[[noreturn]] void FailInstall(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

// A normal end (SIGINT, or any signal once the handler is deactivated) runs the quick-exit handlers
// (the last log line) and the allocator, none of which may run inside a signal handler. The handler
// only writes one byte into a pipe; the exit thread, blocked on the other end, writes the log lines
// and ends the process on an ordinary stack, without destroying static objects under threads that
// still run.
enum class ExitReason : unsigned char { Interrupt = 1, Deactivated = 2 };

// How long the signalled thread waits for the exit thread before it ends the process itself
// (an exit handler that never returns must not keep the process alive).
constexpr int EXIT_WAIT_MS = 30000;
constexpr int EXIT_WAIT_SLICE_MS = 100;

// The exit thread's pipe and the process that owns the thread. A child forked without exec has
// no exit thread (only the forking thread is copied), which the pid tells the handler.
std::atomic<int> g_exitReadEnd{-1};
std::atomic<int> g_exitWriteEnd{-1};
std::atomic<pid_t> g_exitOwner{0};
std::atomic<bool> g_exitRequested{false};
std::mutex g_exitStart;

void RunExitThread(int readEnd) {
    unsigned char reason = 0;
    for (;;) {
        const ssize_t got = ::read(readEnd, &reason, 1);
        if (got == 1) break;
        if (got < 0 && errno == EINTR) continue;
        return;  // the pipe is gone: no request can come any more
    }
    // The signalled thread may have been stopped while it held the log file's lock.
    Korvel::Common::Logger::UseBoundedFileLock(HANDLER_LOCK_WAIT);
    KLOG_INF("posix signal");
    if (reason == static_cast<unsigned char>(ExitReason::Deactivated)) {
        KLOG_ERR("Exiting due to low-level exception deactivated");
    } else {
        KLOG_ERR("Low Level Exception = " + Korvel::Common::BuildSignalNames().at({SIGINT, 0}));
    }
    ExitCurrentProcess(0);
}

// Starts the exit thread once per process. Without it the handler still ends the process, only
// without the log lines.
void StartExitThread() {
    std::lock_guard lock(g_exitStart);
    const pid_t self = ::getpid();
    if (g_exitOwner.load() == self) return;
    // In a forked child the inherited descriptors lead to the parent's thread: drop them.
    for (std::atomic<int>* end : {&g_exitWriteEnd, &g_exitReadEnd}) {
        const int descriptor = end->exchange(-1);
        if (descriptor >= 0) ::close(descriptor);
    }
    g_exitRequested.store(false);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "signal exit thread: pipe: %s\n", std::strerror(errno));
        return;
    }
    // The thread takes no signal: a SIGINT delivered to it would wait for itself.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    bool started = false;
    try {
        std::thread(RunExitThread, ends[0]).detach();
        started = true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "signal exit thread: %s\n", error.what());
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!started) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    g_exitReadEnd.store(ends[0]);
    g_exitWriteEnd.store(ends[1]);
    g_exitOwner.store(self);
}

// Async-signal-safe: hands the end of the process to the exit thread and never returns.
[[noreturn]] void RequestNormalExit(ExitReason reason) {
    const int descriptor = g_exitWriteEnd.load();
    if (descriptor < 0 || g_exitOwner.load() != ::getpid()) ::_exit(0);
    if (!g_exitRequested.exchange(true)) {
        const auto byte = static_cast<unsigned char>(reason);
        ssize_t written = 0;
        do {
            written = ::write(descriptor, &byte, 1);
        } while (written < 0 && errno == EINTR);
        if (written != 1) ::_exit(0);
    }
    // Never back into the interrupted code: wait here until the exit thread has ended the process.
    for (int waited = 0; waited < EXIT_WAIT_MS; waited += EXIT_WAIT_SLICE_MS) ::poll(nullptr, 0, EXIT_WAIT_SLICE_MS);
    ::_exit(0);
}

}  // namespace

void SetThreadUnhandleCallback() {
    if (!t_stack.memory) {
        t_stack.memory = std::make_unique<char[]>(ALTERNATE_STACK_SIZE);
        stack_t stack{};
        stack.ss_sp = t_stack.memory.get();
        stack.ss_size = ALTERNATE_STACK_SIZE;
        stack.ss_flags = 0;
        if (sigaltstack(&stack, nullptr) != 0) FailInstall("sigaltstack");
    }
    struct sigaction action {};
    action.sa_sigaction = Korvel::Common::PosixSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGFPE, SIGINT, SIGILL})
        if (sigaction(signal, &action, nullptr) != 0) FailInstall("sigaction");
    StartExitThread();
}

void DisableThreadUnhandle() { DisableExceptions.store(true); }

void SetThreadName(const char*) {}

namespace Korvel::Common {

SignalNames BuildSignalNames() {
    return {
        {{SIGSEGV, 0}, "Caught SIGSEGV: Segmentation Fault"},
        {{SIGINT, 0}, "Caught SIGINT: Interactive attention signal, (usually ctrl+c)"},
        {{SIGTERM, 0}, "Caught SIGTERM: a termination request was sent to the program\n"},
        {{SIGABRT, 0}, "Caught SIGABRT: usually caused by an abort() or assert()\n"},
        {{SIGFPE, FPE_INTDIV}, "Caught SIGFPE: (integer divide by zero)"},
        {{SIGFPE, FPE_INTOVF}, "Caught SIGFPE: (integer overflow)"},
        {{SIGFPE, FPE_FLTDIV}, "Caught SIGFPE: (floating-point divide by zero)"},
        {{SIGFPE, FPE_FLTOVF}, "Caught SIGFPE: (floating-point overflow)"},
        {{SIGFPE, FPE_FLTUND}, "Caught SIGFPE: (floating-point underflow)"},
        {{SIGFPE, FPE_FLTRES}, "Caught SIGFPE: (floating-point inexact result)"},
        {{SIGFPE, FPE_FLTINV}, "Caught SIGFPE: (floating-point invalid operation)"},
        {{SIGFPE, FPE_FLTSUB}, "Caught SIGFPE: (subscript out of range)"},
        {{SIGFPE, 0}, "Caught SIGFPE: Arithmetic Exception"},
        {{SIGILL, ILL_ILLOPC}, "Caught SIGILL: (illegal opcode)\n"},
        {{SIGILL, ILL_ILLOPN}, "Caught SIGILL: (illegal operand)\n"},
        {{SIGILL, ILL_ILLADR}, "Caught SIGILL: (illegal addressing mode)\n"},
        {{SIGILL, ILL_ILLTRP}, "Caught SIGILL: (illegal trap)\n"},
        {{SIGILL, ILL_PRVOPC}, "Caught SIGILL: (privileged opcode)\n"},
        {{SIGILL, ILL_PRVREG}, "Caught SIGILL: (privileged register)\n"},
        {{SIGILL, ILL_COPROC}, "Caught SIGILL: (coprocessor error)\n"},
        {{SIGILL, ILL_BADSTK}, "Caught SIGILL: (internal stack error)\n"},
        {{SIGILL, 0}, "Caught SIGILL: Illegal Instruction\n"},
    };
}

std::string SignalToString(const SignalNames& names, int signal, const siginfo_t* info) {
    const int code = (signal == SIGFPE || signal == SIGILL) && info != nullptr ? info->si_code : 0;
    const auto found = names.find({signal, code});
    return found != names.end() ? found->second : std::to_string(signal);
}

void PosixSignalHandler(int signal, siginfo_t* info, void*) {
    // A normal end is done by the exit thread, outside signal context.
    if (DisableExceptions.load()) RequestNormalExit(ExitReason::Deactivated);
    if (signal == SIGINT) RequestNormalExit(ExitReason::Interrupt);
    // A fault: the process is lost anyway. The faulting thread may hold the log file's lock, so
    // every write from here on waits for it only briefly and then appends with plain system calls.
    Logger::UseBoundedFileLock(HANDLER_LOCK_WAIT);
    KLOG_INF("posix signal");
    const SignalNames names = BuildSignalNames();
    std::string text = "Low Level Exception = ";
    text += SignalToString(names, signal, info);
    KLOG_INF(text);
    std::terminate();
}

}  // namespace Korvel::Common
