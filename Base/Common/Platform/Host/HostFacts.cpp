#include "Base/Common/Platform/Host/HostFacts.h"

#include "Base/Common/Platform/Environment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <sstream>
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
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) return std::nullopt;
    return DiskSpace{static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize,
                     static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize};
}

std::optional<KernelIdentity> HostFacts::Kernel() const {
    utsname name{};
    if (uname(&name) != 0) return std::nullopt;
    return KernelIdentity{name.sysname, name.release};
}

namespace {

// "en_US.UTF-8@euro" -> "en-US"; "C" and "POSIX" (with or without a code set) name no language.
std::string LanguageCode(std::string name) {
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return {};
    for (char& c : name)
        if (c == '_') c = '-';
    return name;
}

std::vector<std::string> LanguageCodes(const std::string& list) {
    std::vector<std::string> codes;
    std::istringstream entries(list);
    for (std::string entry; std::getline(entries, entry, ':');)
        if (auto code = LanguageCode(entry); !code.empty()) codes.push_back(std::move(code));
    return codes;
}

}  // namespace

std::vector<std::string> LanguagesFromLocaleVariables(const std::string& language, const std::string& lang) {
    auto codes = LanguageCodes(language);
    if (!codes.empty()) return codes;
    const auto code = LanguageCode(lang);
    if (code.empty()) return {};
    return {code};
}

std::vector<std::string> HostFacts::PreferredLanguages() const {
    return LanguagesFromLocaleVariables(EnvironmentVariable("LANGUAGE").value_or(""),
                                        EnvironmentVariable("LANG").value_or(""));
}

std::optional<std::chrono::system_clock::time_point> HostFacts::CreationTime(const std::filesystem::path& path) const {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0)
        return std::nullopt;
    const auto since = std::chrono::seconds(info.stx_btime.tv_sec) + std::chrono::nanoseconds(info.stx_btime.tv_nsec);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

}  // namespace Korvel::Common::Platform::Host
