#pragma once

#include <csignal>
#include <map>
#include <string>
#include <utility>

/// Installs the calling thread's alternate signal stack and the process's handler of SIGSEGV,
/// SIGFPE, SIGINT and SIGILL, which logs the signal before the process ends. Ends the process with
/// status 1 when the system refuses.
void SetThreadUnhandleCallback();

/// From here on a fatal signal ends the process quietly with status 0.
void DisableThreadUnhandle();

/// Has no effect on this platform.
void SetThreadName(const char* name);

namespace Korvel::Common {

/// Texts of (signal, signal code); code 0 is the general entry of a signal.
using SignalNames = std::map<std::pair<int, int>, std::string>;

/// The table of signal texts.
SignalNames BuildSignalNames();
/// The text of a signal: by code for SIGFPE and SIGILL, else the general entry; the bare number when absent.
std::string SignalToString(const SignalNames& names, int signal, const siginfo_t* info);
/// The handler installed by SetThreadUnhandleCallback.
void PosixSignalHandler(int signal, siginfo_t* info, void* context);

}  // namespace Korvel::Common
