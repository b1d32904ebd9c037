#include "Base/Common/Util/SignalHandling.h"

#include "Base/Common/Util/Logger.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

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
    // The faulting thread may hold the log file's lock: every write from here on waits for it
    // only briefly and then appends with plain system calls.
    Logger::UseBoundedFileLock(HANDLER_LOCK_WAIT);
    KLOG_INF("posix signal");
    const SignalNames names = BuildSignalNames();
    std::string text = "Low Level Exception = ";
    if (DisableExceptions.load()) {
        KLOG_ERR("Exiting due to low-level exception deactivated");
        std::exit(0);
    }
    if (signal == SIGINT) {
        text += names.at({SIGINT, 0});
        KLOG_ERR(text);
        std::exit(0);
    }
    text += SignalToString(names, signal, info);
    KLOG_INF(text);
    std::terminate();
}

}  // namespace Korvel::Common
