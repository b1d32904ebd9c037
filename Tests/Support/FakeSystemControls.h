#pragma once

#include "Base/Common/Platform/ISystemControls.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace Korvel::Testing {

/// System controls whose answers the test sets; an absent value is a failing read. Starts with a
/// small Mac-like machine; every value can be reset to absent.
class FakeSystemControls : public Korvel::Common::Platform::ISystemControls {
public:
    std::optional<std::uint64_t> pageSize = 16384;
    std::optional<Korvel::Common::Platform::MemoryPages> pages = Korvel::Common::Platform::MemoryPages{1000, 500};
    std::optional<Korvel::Common::Platform::SwapUsage> swap =
        Korvel::Common::Platform::SwapUsage{2147483648ULL, 1073741824ULL, 1073741824ULL};
    /// Integer controls by name; a name not listed fails.
    std::map<std::string, std::int64_t> integers{
        {"hw.physicalcpu", 8}, {"machdep.cpu.thread_count", 8}, {"hw.cpufrequency", 3200000000LL}};
    /// Hardware-group integers by number; a number not listed fails.
    std::map<int, std::int64_t> hardware{{HW_L1_INSTRUCTION_CACHE, 131072},
                                         {HW_L1_DATA_CACHE, 65536},
                                         {HW_L2_CACHE, 4194304},
                                         {HW_MEMSIZE, 17179869184LL}};
    /// Text controls by name; a name not listed fails.
    std::map<std::string, std::string> texts{{"machdep.cpu.brand_string", "Apple M1"}};

    std::optional<std::uint64_t> PageSize() const override { return pageSize; }
    std::optional<Korvel::Common::Platform::MemoryPages> Pages() const override { return pages; }
    std::optional<Korvel::Common::Platform::SwapUsage> Swap() const override { return swap; }
    std::optional<std::int64_t> Integer(const std::string& name) const override { return Find(integers, name); }
    std::optional<std::int64_t> Hardware(int number) const override { return Find(hardware, number); }
    std::optional<std::string> Text(const std::string& name) const override { return Find(texts, name); }

private:
    template <typename Map, typename Key>
    static std::optional<typename Map::mapped_type> Find(const Map& map, const Key& key) {
        const auto found = map.find(key);
        if (found == map.end()) return std::nullopt;
        return found->second;
    }
};

}  // namespace Korvel::Testing
