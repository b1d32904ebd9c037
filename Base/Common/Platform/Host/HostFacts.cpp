#include "Base/Common/Platform/Host/HostFacts.h"

#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace Korvel::Common::Platform::Host {

std::optional<std::filesystem::path> HostFacts::ExecutablePath() const {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return path;
}

std::uint32_t HostFacts::CurrentThreadNumber() const { return static_cast<std::uint32_t>(gettid()); }

std::string HostFacts::NodeName() const {
    utsname name{};
    if (uname(&name) != 0) return {};
    return name.nodename;
}

unsigned HostFacts::HardwareThreads() const { return std::thread::hardware_concurrency(); }

std::optional<std::uint64_t> HostFacts::FreeSpace(const std::filesystem::path& path) const {
    const auto space = DiskSpaceOf(path);
    if (!space) return std::nullopt;
    return space->available;
}

std::optional<DiskSpace> HostFacts::DiskSpaceOf(const std::filesystem::path& path) const {
    struct statvfs info{};
    if (statvfs(path.c_str(), &info) != 0) return std::nullopt;
    return DiskSpace{static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize,
                     static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize};
}

}  // namespace Korvel::Common::Platform::Host
