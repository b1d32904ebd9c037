#pragma once

#include "Base/Common/Platform/IHostFacts.h"

namespace Korvel::Common::Platform::Host {

/// Host facts from /proc/self/exe, gettid, uname and statvfs.
class HostFacts : public IHostFacts {
public:
    std::optional<std::filesystem::path> ExecutablePath() const override;
    std::uint32_t CurrentThreadNumber() const override;
    std::string NodeName() const override;
    unsigned HardwareThreads() const override;
    std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& path) const override;
    std::optional<DiskSpace> DiskSpaceOf(const std::filesystem::path& path) const override;
};

}  // namespace Korvel::Common::Platform::Host
