#pragma once

#include "Base/Common/Platform/ISystemControls.h"

namespace Korvel::Common::Platform::Host {

/// The controls as a Linux machine answers them: sysconf, /proc/meminfo, /proc/cpuinfo and
/// /sys/devices/system/cpu (topology, cache/index*, cpufreq).
class HostSystemControls : public ISystemControls {
public:
    std::optional<std::uint64_t> PageSize() const override;
    std::optional<MemoryPages> Pages() const override;
    std::optional<SwapUsage> Swap() const override;
    std::optional<std::int64_t> Integer(const std::string& name) const override;
    std::optional<std::int64_t> Hardware(int number) const override;
    std::optional<std::string> Text(const std::string& name) const override;
};

}  // namespace Korvel::Common::Platform::Host
