#include "Tests/UnixInstaller/QtXvfbSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace Korvel::Testing {

namespace {

int StartProgram(const std::vector<std::string>& argv, int keepFd) {
    std::vector<char*> pointers;
    for (const auto& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
    pointers.push_back(nullptr);
    const int pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
        ::setpgid(0, 0);
        ::execvp(pointers[0], pointers.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace

QtXvfbSession::QtXvfbSession() {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    _pid = StartProgram({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-nolisten", "tcp", "-screen", "0",
                         "1024x768x24", "-nolock"},
                        pipeFds[1]);
    ::close(pipeFds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd waitFor{pipeFds[0], POLLIN, 0};
        if (::poll(&waitFor, 1, 200) <= 0) continue;
        char buffer[32];
        const ssize_t count = ::read(pipeFds[0], buffer, sizeof buffer);
        if (count <= 0) break;
        number.append(buffer, static_cast<std::size_t>(count));
        if (number.find('\n') != std::string::npos) break;
    }
    ::close(pipeFds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        throw std::runtime_error("Xvfb gave no display");
    }
    _display = ":" + number;
    ::setenv("DISPLAY", _display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

QtXvfbSession::~QtXvfbSession() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGTERM);
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::waitpid(_pid, nullptr, WNOHANG) == _pid) return;
        ::usleep(100000);
    }
    ::kill(_pid, SIGKILL);
    ::waitpid(_pid, nullptr, 0);
}

bool QtXvfbSession::Screenshot(const std::string& file) const {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const int pid = StartProgram({"import", "-display", _display, "-window", "root", file}, -1);
    if (pid <= 0) return false;
    int status = 0;
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::exists(file);
        ::usleep(100000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

}  // namespace Korvel::Testing
