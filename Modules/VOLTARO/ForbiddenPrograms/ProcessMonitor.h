#pragma once

#include "Base/Common/IO/IOService.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace Korvel::Voltaro {

/// Watches process starts and reports each new process id to its callback. On this platform it
/// is a shell: it never reports a process and its readers give nothing.
class ProcessMonitor {
public:
    /// Receives the id of a newly started process.
    using Callback = std::function<void(std::uint32_t pid)>;

    /// Keeps the callback; the I/O service stays idle.
    explicit ProcessMonitor(Callback callback);

    /// Starts watching ("only windows" here).
    void Start();
    /// Stops watching ("only windows" here).
    void Stop();
    /// The watcher's body ("only windows" here).
    void Run();
    /// The executable path of the process's command line; empty here.
    std::string ReadCommandLine(std::uint32_t pid);
    /// The installer package that an installer-service process runs; empty here.
    std::string ReadMSI(std::uint32_t pid);

private:
    Callback _callback;
    Korvel::Common::IO::IOService _service;
    std::set<std::uint32_t> _processes;
};

}  // namespace Korvel::Voltaro
