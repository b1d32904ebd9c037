#pragma once

#include "Base/Common/Platform/IHostFacts.h"

namespace Korvel::Common::Platform::Host {

/// The language codes of a locale environment: `language` (LANGUAGE, a ":"-separated list) when it
/// names any, else `lang` (LANG). "en_US.UTF-8" gives "en-US"; "C", "POSIX" and empty names give none.
std::vector<std::string> LanguagesFromLocaleVariables(const std::string& language, const std::string& lang);

/// Host facts from /proc/self/exe, gettid, uname, statvfs, statx and the locale environment.
class HostFacts : public IHostFacts {
public:
    std::optional<std::filesystem::path> ExecutablePath() const override;
    std::uint32_t CurrentThreadNumber() const override;
    std::string NodeName() const override;
    unsigned HardwareThreads() const override;
    std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& path) const override;
    std::optional<DiskSpace> DiskSpaceOf(const std::filesystem::path& path) const override;
    std::optional<KernelIdentity> Kernel() const override;
    std::vector<std::string> PreferredLanguages() const override;
    std::optional<std::chrono::system_clock::time_point> CreationTime(const std::filesystem::path& path) const override;
};

}  // namespace Korvel::Common::Platform::Host
