#include "Base/Common/Platform/Host/HostCommandRunner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace Korvel::Common::Platform::Host {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    bool Open() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    static void Close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    ~Pipe() {
        Close(read);
        Close(write);
    }
};

int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

// In the child: only async-signal-safe calls until exec.
[[noreturn]] void ExecChild(const CommandLine& command, std::vector<char*>& argv, int input, int output,
                            bool detach, int errorPipe = -1) {
    setpgid(0, 0);
    if (input >= 0) dup2(input, STDIN_FILENO);
    else if (int null = ::open("/dev/null", O_RDONLY); null >= 0) dup2(null, STDIN_FILENO);
    if (output >= 0) dup2(output, STDOUT_FILENO);
    else if (int null = ::open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDOUT_FILENO);
    if (detach) setsid();
    if (command.runAs) {
        const auto& user = *command.runAs;
        if (initgroups(user.name.c_str(), user.gid) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) {
            const int error = errno;
            if (errorPipe >= 0) {
                [[maybe_unused]] auto ignored = ::write(errorPipe, &error, sizeof error);
            }
            _exit(126);
        }
        if (setuid(0) == 0 && user.uid != 0) _exit(126);  // the drop must not be reversible
    }
    signal(SIGPIPE, SIG_DFL);
    execvp(argv[0], argv.data());
    _exit(127);
}

CommandResult RunChild(const CommandLine& command, std::chrono::milliseconds timeout) {
    CommandResult result;
    Pipe out;
    Pipe in;
    Pipe refused;  // the child reports a refused id switch here; closed by exec
    if (!out.Open() || (command.input && !in.Open()) || (command.runAs && !refused.Open())) return result;

    std::vector<std::string> words{command.program};
    words.insert(words.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) ExecChild(command, argv, in.read, out.write, false, refused.write);
    setpgid(pid, pid);
    Pipe::Close(out.write);
    Pipe::Close(in.read);
    Pipe::Close(refused.write);

    if (command.input) {
        // Feed the input from a thread so a child that writes before it reads cannot block us.
        std::thread feeder([fd = in.write, data = *command.input]() {
            std::size_t written = 0;
            while (written < data.size()) {
                const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
                if (n <= 0) break;
                written += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
        in.write = -1;
        feeder.detach();
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd fd{out.read, POLLIN, 0};
        const int ready = poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t n = ::read(out.read, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    if (result.timedOut) kill(-pid, SIGKILL);

    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    result.status = StatusOf(waitStatus);
    if (refused.read >= 0) {
        int error = 0;
        if (::read(refused.read, &error, sizeof error) == static_cast<ssize_t>(sizeof error)) result.runAsError = error;
    }
    return result;
}

}  // namespace

CommandResult HostCommandRunner::RunShell(const std::string& commandLine, std::chrono::milliseconds timeout) {
    return RunChild(CommandLine{"/bin/sh", {"-c", commandLine}, std::nullopt, std::nullopt}, timeout);
}

CommandResult HostCommandRunner::Run(const CommandLine& command, std::chrono::milliseconds timeout) {
    return RunChild(command, timeout);
}

bool HostCommandRunner::Start(const CommandLine& command) {
    std::vector<std::string> words{command.program};
    words.insert(words.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // Double fork: the grandchild is adopted by init, so no zombie is left behind.
    Pipe status;
    if (!status.Open()) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        Pipe::Close(status.read);
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            Pipe::Close(status.write);
            ExecChild(command, argv, -1, -1, true);
        }
        const char started = grandchild > 0 ? 1 : 0;
        [[maybe_unused]] auto ignored = ::write(status.write, &started, 1);
        _exit(0);
    }
    Pipe::Close(status.write);
    char started = 0;
    const bool read = ::read(status.read, &started, 1) == 1;
    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    return read && started == 1;
}

}  // namespace Korvel::Common::Platform::Host
