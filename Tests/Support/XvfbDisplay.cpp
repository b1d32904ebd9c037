#include "Tests/Support/XvfbDisplay.h"

#include "Tests/Support/PeerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace Korvel::Testing {

XvfbDisplay::XvfbDisplay(std::chrono::seconds bound) {
    int pipes[2];
    if (pipe(pipes) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end goes first: when it is descriptor 3 itself, closing it after the dup2 would
    // close the display descriptor the server writes to.
    posix_spawn_file_actions_addclose(&actions, pipes[0]);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv{"/usr/bin/Xvfb", "-displayfd", "3", "-nolisten",   "tcp",
                                  "-ac",           "-screen",    "0", "1280x1024x24"};
    std::vector<char*> args;
    for (auto& argument : argv) args.push_back(argument.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipes[1]);
    if (rc != 0) {
        close(pipes[0]);
        throw std::runtime_error("Xvfb did not start");
    }
    _pid = pid;
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    pollfd wait{pipes[0], POLLIN, 0};
    while (std::chrono::steady_clock::now() < deadline) {
        if (poll(&wait, 1, 100) <= 0) continue;
        char c;
        if (read(pipes[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(pipes[0]);
    const std::string socket = "/tmp/.X11-unix/X" + number;
    while (!number.empty() && !std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (number.empty() || !std::filesystem::exists(socket)) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        throw std::runtime_error("Xvfb gave no display");
    }
    _name = ":" + number;
    setenv("DISPLAY", _name.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() {
    if (_pid <= 0) return;
    kill(_pid, SIGTERM);
    waitpid(_pid, nullptr, 0);
}

bool XvfbDisplay::Screenshot(const std::filesystem::path& file) const {
    return RunProgram({"/usr/bin/import", "-display", _name, "-window", "root", file.string()}) == 0;
}

}  // namespace Korvel::Testing
