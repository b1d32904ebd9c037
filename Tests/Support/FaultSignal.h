#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

namespace Korvel::Testing {

/// Sends `signal` to the calling thread with the signal code a hardware fault reports (for example
/// SIGFPE with FPE_INTDIV), without performing the faulting operation itself: a real division by
/// zero is undefined behaviour that the undefined-behaviour sanitizer stops before any handler
/// runs. Returns whether the system accepted the signal.
inline bool SendFaultSignal(int signal, int code) {
    siginfo_t info{};
    info.si_signo = signal;
    info.si_code = code;
    return ::syscall(SYS_rt_tgsigqueueinfo, ::getpid(), ::gettid(), signal, &info) == 0;
}

}  // namespace Korvel::Testing
