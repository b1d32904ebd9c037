#include "Base/Common/Platform/Host/HostProcessTable.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace Korvel::Common::Platform::Host {

namespace {

const std::filesystem::path PROC = "/proc";

std::optional<std::uint32_t> PidOf(const std::string& name) {
    std::uint32_t pid = 0;
    const auto* end = name.data() + name.size();
    auto [last, error] = std::from_chars(name.data(), end, pid);
    if (error != std::errc{} || last != end || pid == 0) return std::nullopt;
    return pid;
}

std::string FirstArgument(std::uint32_t pid) {
    std::ifstream in(PROC / std::to_string(pid) / "cmdline", std::ios::binary);
    std::string argv0;
    std::getline(in, argv0, '\0');
    return argv0;
}

std::string ShortName(const std::filesystem::path& path) {
    return path.filename().string().substr(0, IProcessTable::MAX_NAME_LENGTH);
}

}  // namespace

std::vector<ProcessEntry> HostProcessTable::List() const {
    std::vector<ProcessEntry> processes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(PROC, error)) {
        const auto pid = PidOf(entry.path().filename().string());
        if (!pid) continue;
        ProcessEntry process;
        process.pid = *pid;
        if (auto exe = ExecutablePath(*pid)) {
            process.exe = *exe;
            process.name = ShortName(*exe);
        } else {
            const std::string argv0 = FirstArgument(*pid);
            if (argv0.empty()) continue;  // kernel thread or a process that has gone
            process.name = ShortName(argv0);
        }
        processes.push_back(std::move(process));
    }
    std::sort(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return processes;
}

std::optional<std::filesystem::path> HostProcessTable::ExecutablePath(std::uint64_t pid) const {
    std::error_code error;
    auto path = std::filesystem::read_symlink(PROC / std::to_string(pid) / "exe", error);
    if (error) return std::nullopt;
    // A replaced executable reads as "<path> (deleted)".
    std::string text = path.string();
    constexpr std::string_view deleted = " (deleted)";
    if (text.ends_with(deleted)) text.erase(text.size() - deleted.size());
    return std::filesystem::path(text);
}

bool HostProcessTable::Signal(std::uint64_t pid, int signal) { return SendSignal(pid, signal) == 0; }

int HostProcessTable::SendSignal(std::uint64_t pid, int signal) {
    // Narrowing a larger value would give 0 or a negative pid: a process group, or every process.
    if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return EINVAL;
    return ::kill(static_cast<pid_t>(pid), signal) == 0 ? 0 : errno;
}

std::optional<std::uint64_t> HostProcessTable::PhysicalFootprint(std::uint64_t pid) const {
    if (pid == 0) return std::nullopt;
    std::ifstream in(PROC / std::to_string(pid) / "status");
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("VmRSS:")) continue;
        std::istringstream fields(line.substr(6));
        std::uint64_t kilobytes = 0;
        std::string unit;
        if (!(fields >> kilobytes >> unit) || unit != "kB") return std::nullopt;
        return kilobytes * 1024;
    }
    return std::nullopt;  // gone, or a kernel thread (no resident set)
}

std::uint64_t HostProcessTable::CurrentProcessId() const { return static_cast<std::uint64_t>(::getpid()); }

std::uint64_t HostProcessTable::CurrentSessionId() const { return static_cast<std::uint64_t>(::getsid(0)); }

std::optional<std::uint64_t> HostProcessTable::SessionIdOf(std::uint64_t pid) const {
    if (pid == 0) return std::nullopt;
    std::ifstream in(PROC / std::to_string(pid) / "stat");
    std::string stat;
    if (!std::getline(in, stat)) return std::nullopt;
    // "pid (comm) state ppid pgrp session ...": the name may hold blanks and parentheses, so the
    // fields are counted after its last closing parenthesis.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long long parent = 0, group = 0, session = -1;
    if (!(fields >> state >> parent >> group >> session) || session < 0) return std::nullopt;
    return static_cast<std::uint64_t>(session);
}

std::optional<std::uint32_t> HostProcessTable::RealUserIdOf(std::uint64_t pid) const {
    if (pid == 0) return std::nullopt;
    std::ifstream in(PROC / std::to_string(pid) / "status");
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("Uid:")) continue;
        std::istringstream fields(line.substr(4));
        long long uid = -1;
        if (!(fields >> uid) || uid < 0) return std::nullopt;
        return static_cast<std::uint32_t>(uid);
    }
    return std::nullopt;
}

}  // namespace Korvel::Common::Platform::Host
