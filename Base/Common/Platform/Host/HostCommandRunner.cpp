#include "Base/Common/Platform/Host/HostCommandRunner.h"

#include "Base/Common/Platform/Environment.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace Korvel::Common::Platform::Host {

namespace {

constexpr const char* SHELL = ICommandRunner::SHELL_PATH;
constexpr const char* NULL_DEVICE = "/dev/null";
constexpr const char* DEFAULT_SEARCH_PATH = "/bin:/usr/bin";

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

struct Descriptor {
    int fd = -1;
    explicit Descriptor(int value = -1) : fd(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Pipe::Close(fd); }
};

int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

// Everything the child needs between fork and exec, made before the fork. A child of a
// multithreaded process may only call async-signal-safe functions until it execs (another thread
// may have held the allocator's or the user database's lock at the fork), so the child only reads
// this plan and calls dup2, setsid/setpgid, sigaction, sigprocmask, setgroups, setgid, setuid,
// execve, write and _exit.
struct ChildPlan {
    std::vector<std::string> words;       // program and arguments
    std::vector<char*> argv;              // words, null-terminated
    std::vector<std::string> candidates;  // full paths to try, in search-path order
    std::vector<char*> scriptArgv;        // shell, candidate, arguments: for a file without "#!"
    bool dropIds = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    char** environment = nullptr;
    sigset_t emptyMask{};
    int input = -1;       // becomes standard input
    int output = -1;      // becomes standard output
    int error = -1;       // becomes standard error when set
    int report = -1;      // the child writes the errno of a refused id switch here
    int failedExec = -1;  // the child writes the errno of a failed exec here
    bool newSession = false;
};

// The supplementary groups of a user, read from the group database in the calling process.
std::vector<gid_t> GroupsOf(const UserEntry& user) {
    int count = 32;
    std::vector<gid_t> groups;
    for (int attempt = 0; attempt < 8; ++attempt) {
        groups.resize(static_cast<std::size_t>(count));
        int found = count;
        if (getgrouplist(user.name.c_str(), user.gid, groups.data(), &found) >= 0) {
            groups.resize(static_cast<std::size_t>(found));
            return groups;
        }
        count = std::max(found, count * 2);
    }
    return {user.gid};
}

// The paths execvp would try for `program`, in its order.
std::vector<std::string> SearchCandidates(const std::string& program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return {program};
    const char* variable = std::getenv("PATH");
    const std::string path = variable ? variable : DEFAULT_SEARCH_PATH;
    std::vector<std::string> candidates;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(':', start);
        const std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + program);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return candidates;
}

ChildPlan MakePlan(const CommandLine& command) {
    ChildPlan plan;
    plan.words.push_back(command.program);
    plan.words.insert(plan.words.end(), command.arguments.begin(), command.arguments.end());
    for (auto& word : plan.words) plan.argv.push_back(word.data());
    plan.argv.push_back(nullptr);
    plan.candidates = SearchCandidates(command.program);
    plan.scriptArgv.push_back(const_cast<char*>(SHELL));
    plan.scriptArgv.push_back(nullptr);  // the candidate, set in the child
    for (std::size_t i = 1; i < plan.words.size(); ++i) plan.scriptArgv.push_back(plan.words[i].data());
    plan.scriptArgv.push_back(nullptr);
    if (command.runAs) {
        plan.dropIds = true;
        plan.uid = command.runAs->uid;
        plan.gid = command.runAs->gid;
        plan.groups = GroupsOf(*command.runAs);
    }
    plan.environment = environ;
    sigemptyset(&plan.emptyMask);
    return plan;
}

void Attach(int from, int to) {
    if (from == to)
        fcntl(to, F_SETFD, 0);
    else
        dup2(from, to);
}

// In the child: only async-signal-safe calls, only reads of the plan (and of its own copy of
// scriptArgv), until exec.
[[noreturn]] void ExecChild(ChildPlan& plan) {
    if (plan.newSession)
        setsid();
    else
        setpgid(0, 0);
    Attach(plan.input, STDIN_FILENO);
    Attach(plan.output, STDOUT_FILENO);
    if (plan.error >= 0) Attach(plan.error, STDERR_FILENO);
    if (plan.dropIds) {
        if (setgroups(plan.groups.size(), plan.groups.data()) != 0 || setgid(plan.gid) != 0 || setuid(plan.uid) != 0) {
            const int error = errno;
            if (plan.report >= 0) {
                [[maybe_unused]] auto ignored = ::write(plan.report, &error, sizeof error);
            }
            _exit(126);
        }
        if (plan.uid != 0 && setuid(0) == 0) _exit(126);  // the drop must not be reversible
    }
    // The program starts with the default broken-pipe action and no blocked signals, whatever
    // this process chose for itself.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(SIGPIPE, &defaultAction, nullptr);
    sigprocmask(SIG_SETMASK, &plan.emptyMask, nullptr);

    for (const auto& candidate : plan.candidates) {
        execve(candidate.c_str(), plan.argv.data(), plan.environment);
        if (errno == ENOEXEC) {  // a script without "#!": the shell runs it, as execvp does
            plan.scriptArgv[1] = const_cast<char*>(candidate.c_str());
            execve(SHELL, plan.scriptArgv.data(), plan.environment);
            break;
        }
        if (errno != ENOENT && errno != ENOTDIR && errno != EACCES && errno != ESTALE && errno != ENODEV &&
            errno != ETIMEDOUT)
            break;
    }
    if (plan.failedExec >= 0) {
        const int error = errno;
        [[maybe_unused]] auto ignored = ::write(plan.failedExec, &error, sizeof error);
    }
    _exit(127);
}

// A descriptor that becomes readable when the child ends; -1 where the kernel has none (the
// loop then looks for the child's end every few milliseconds).
int ExitNotice(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

bool HasExited(pid_t pid) {
    siginfo_t info{};
    info.si_pid = 0;
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Feeds what is left of the input without blocking; closes the pipe when all is written or the
// child has closed its end (EPIPE: SIGPIPE is ignored in every program of the project).
void Feed(int& fd, const std::string& data, std::size_t& written) {
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    Pipe::Close(fd);
}

CommandResult RunChild(const CommandLine& command, std::chrono::milliseconds timeout) {
    CommandResult result;
    Pipe out;
    Pipe in;
    Pipe refused;  // the child reports a refused id switch here; closed by exec
    if (!out.Open() || (command.input && !in.Open()) || (command.runAs && !refused.Open())) return result;
    Descriptor nullInput(command.input ? -1 : ::open(NULL_DEVICE, O_RDONLY | O_CLOEXEC));
    if (!command.input && nullInput.fd < 0) return result;

    // A named output file takes standard output and standard error; the pipe then stays unused
    // and reads its end at once.
    Descriptor outputFile(command.outputFile ? ::open(command.outputFile->c_str(),
                                                      O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)
                                             : -1);
    if (command.outputFile && outputFile.fd < 0) return result;
    if (outputFile.fd >= 0) fchmod(outputFile.fd, 0600);

    ChildPlan plan = MakePlan(command);
    plan.input = command.input ? in.read : nullInput.fd;
    plan.output = outputFile.fd >= 0 ? outputFile.fd : out.write;
    plan.error = outputFile.fd;
    plan.report = refused.write;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) ExecChild(plan);
    setpgid(pid, pid);
    Pipe::Close(out.write);
    Pipe::Close(in.read);
    Pipe::Close(refused.write);
    Pipe::Close(nullInput.fd);
    Pipe::Close(outputFile.fd);
    // Tells when the child ends, so that a child that closed its output is still bounded.
    Descriptor exitNotice(ExitNotice(pid));

    if (in.write >= 0) fcntl(in.write, F_SETFL, fcntl(in.write, F_GETFL) | O_NONBLOCK);
    std::size_t written = 0;
    bool exited = false;
    bool end = false;  // ended early: time-out or a failed poll
    char buffer[65536];
    while (out.read >= 0 || !exited) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = end = true;
            break;
        }
        pollfd fds[3];
        nfds_t count = 0;
        int outputIndex = -1;
        int inputIndex = -1;
        if (out.read >= 0) {
            outputIndex = static_cast<int>(count);
            fds[count++] = pollfd{out.read, POLLIN, 0};
        }
        if (in.write >= 0) {
            inputIndex = static_cast<int>(count);
            fds[count++] = pollfd{in.write, POLLOUT, 0};
        }
        if (!exited && exitNotice.fd >= 0) fds[count++] = pollfd{exitNotice.fd, POLLIN, 0};
        const long long slice = exitNotice.fd >= 0 || out.read >= 0 ? 1000 : 10;
        const int ready = poll(fds, count, static_cast<int>(std::min<long long>(left.count(), slice)));
        if (ready < 0 && errno != EINTR) {
            end = true;
            break;
        }
        if (inputIndex >= 0 && fds[inputIndex].revents != 0) Feed(in.write, *command.input, written);
        if (outputIndex >= 0 && fds[outputIndex].revents != 0) {
            const ssize_t n = ::read(out.read, buffer, sizeof buffer);
            if (n > 0)
                result.output.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                Pipe::Close(out.read);
        }
        if (!exited) exited = HasExited(pid);
    }
    Pipe::Close(in.write);  // input the child never read is dropped
    if (end) {
        // The child is not reaped yet, so its group id cannot have been handed to another process.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);  // also when it left its group
    }

    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    result.status = StatusOf(waitStatus);
    result.waitStatus = waitStatus;
    if (refused.read >= 0) {
        int error = 0;
        if (::read(refused.read, &error, sizeof error) == static_cast<ssize_t>(sizeof error)) result.runAsError = error;
    }
    return result;
}

// While testing (CI runs as root) nothing may restart, power off, log out or set the clock of the
// machine: those forms never start, whatever path names the tool.
bool RefusedWhileTesting(const CommandLine& command) {
#ifdef KORVEL_TEST_HOOKS
    if (!Testing()) return false;
    const std::string name = std::filesystem::path(command.program).filename().string();
    const auto any = [&](auto predicate) {
        return std::any_of(command.arguments.begin(), command.arguments.end(), predicate);
    };
    const bool refused =
        name == "shutdown" ||
        (name == "loginctl" && any([](const std::string& word) { return word.starts_with("terminate-"); })) ||
        (name == "date" &&
         any([](const std::string& word) { return word == "-s" || word == "--set" || word.starts_with("--set="); }));
    if (refused) {
        std::string words = command.program;
        for (const auto& argument : command.arguments) words += " " + argument;
        std::fprintf(stderr, "ERR Refused while testing: %s\n", words.c_str());
    }
    return refused;
#else
    (void)command;
    return false;
#endif
}

}  // namespace

CommandResult HostCommandRunner::RunShell(const std::string& commandLine, std::chrono::milliseconds timeout) {
    return RunChild(CommandLine{SHELL, {"-c", commandLine}, std::nullopt, std::nullopt}, timeout);
}

CommandResult HostCommandRunner::RunShellAs(const std::string& commandLine, const UserEntry& user,
                                            std::chrono::milliseconds timeout) {
    return RunChild(CommandLine{SHELL, {"-c", commandLine}, user, std::nullopt}, timeout);
}

CommandResult HostCommandRunner::Run(const CommandLine& command, std::chrono::milliseconds timeout) {
    if (RefusedWhileTesting(command)) return CommandResult{};
    return RunChild(command, timeout);
}

std::optional<std::uint64_t> HostCommandRunner::Start(const CommandLine& command) {
    if (RefusedWhileTesting(command)) return std::nullopt;
    // Double fork: the grandchild is adopted by init, so no zombie is left behind. The grandchild
    // holds the write end of `failed` until its exec closes it; a byte in it means it did not start.
    // The child reports the grandchild's pid through `started` before it exits.
    Pipe failed;
    Pipe started;
    if (!failed.Open() || !started.Open()) return std::nullopt;
    Descriptor nullDevice(::open(NULL_DEVICE, O_RDWR | O_CLOEXEC));
    if (nullDevice.fd < 0) return std::nullopt;
    ChildPlan plan = MakePlan(command);
    plan.input = nullDevice.fd;
    plan.output = nullDevice.fd;
    plan.newSession = true;
    plan.report = failed.write;
    plan.failedExec = failed.write;

    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        // The grandchild is forked without the fork handlers: this child may not run them.
        const pid_t grandchild = _Fork();
        if (grandchild == 0) {
            Pipe::Close(failed.read);
            Pipe::Close(started.read);
            Pipe::Close(started.write);
            ExecChild(plan);
        }
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] auto ignored = ::write(failed.write, &error, sizeof error);
        } else {
            [[maybe_unused]] auto ignored = ::write(started.write, &grandchild, sizeof grandchild);
        }
        _exit(0);
    }
    Pipe::Close(failed.write);
    Pipe::Close(started.write);
    pid_t grandchild = 0;
    ssize_t pidBytes = 0;
    while ((pidBytes = ::read(started.read, &grandchild, sizeof grandchild)) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n = 0;
    while ((n = ::read(failed.read, &error, sizeof error)) < 0 && errno == EINTR) {
    }
    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    if (n != 0) return std::nullopt;
    return pidBytes == static_cast<ssize_t>(sizeof grandchild) && grandchild > 0
               ? static_cast<std::uint64_t>(grandchild)
               : 0;
}

}  // namespace Korvel::Common::Platform::Host
