#pragma once

#include "Tests/Support/PeerProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

namespace Korvel::Testing {

/// A "sleep" child of the test, killed and reaped at the end. It sleeps far longer than any test
/// runs: a host process list runs ps once per process, which took minutes on a loaded machine.
class SleepChild {
public:
    SleepChild() {
        _pid = Spawn({"/usr/bin/sleep", "3600"}, &_fd);
        // Spawn returns once forked: wait (bounded) until the child runs the sleep program.
        for (int i = 0; i < 500; ++i) {
            std::error_code error;
            if (std::filesystem::read_symlink("/proc/" + std::to_string(_pid) + "/exe", error).filename() == "sleep")
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~SleepChild() {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        if (_fd >= 0) close(_fd);
    }
    int Pid() const { return _pid; }
    /// Reaps the child; its wait status.
    int Reap() {
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
        return status;
    }

private:
    int _pid = -1;
    int _fd = -1;
};

}  // namespace Korvel::Testing
