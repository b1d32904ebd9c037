#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Korvel::Common::Platform {

/// Free and inactive memory pages of the virtual-memory statistics.
struct MemoryPages {
    std::uint64_t free = 0;
    std::uint64_t inactive = 0;
};

/// The swap usage record: total, available and used bytes.
struct SwapUsage {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    std::uint64_t used = 0;
};

/// The kernel's memory statistics and system controls. Every answer may be absent (the control or
/// statistic could not be read).
class ISystemControls {
public:
    /// Hardware control numbers of the cache sizes (CTL_HW group).
    static constexpr int HW_L1_INSTRUCTION_CACHE = 17;
    static constexpr int HW_L1_DATA_CACHE = 18;
    static constexpr int HW_L2_CACHE = 20;
    static constexpr int HW_L3_CACHE = 22;
    /// Hardware control number of the physical memory size in bytes.
    static constexpr int HW_MEMSIZE = 24;

    virtual ~ISystemControls() = default;
    /// Size of one memory page in bytes.
    virtual std::optional<std::uint64_t> PageSize() const = 0;
    /// Free and inactive pages.
    virtual std::optional<MemoryPages> Pages() const = 0;
    /// Swap totals.
    virtual std::optional<SwapUsage> Swap() const = 0;
    /// An integer control by name: "hw.physicalcpu", "machdep.cpu.thread_count", "hw.cpufrequency" (Hz).
    virtual std::optional<std::int64_t> Integer(const std::string& name) const = 0;
    /// An integer of the hardware group by number (the cache sizes and the memory size above, in bytes).
    virtual std::optional<std::int64_t> Hardware(int number) const = 0;
    /// A text control by name: "machdep.cpu.brand_string".
    virtual std::optional<std::string> Text(const std::string& name) const = 0;
};

}  // namespace Korvel::Common::Platform
