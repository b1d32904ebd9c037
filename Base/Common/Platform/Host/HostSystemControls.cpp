#include "Base/Common/Platform/Host/HostSystemControls.h"

#include "Base/Common/Platform/Host/KernelTextFile.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace Korvel::Common::Platform::Host {

namespace {

const std::filesystem::path CPU_FOLDER = "/sys/devices/system/cpu";

std::optional<std::int64_t> LeadingNumber(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

/// The "/proc/meminfo" figures in bytes, by name.
std::map<std::string, std::uint64_t> MemInfo() {
    std::map<std::string, std::uint64_t> figures;
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const auto value = LeadingNumber(std::string_view(line).substr(colon + 1));
        if (!value || *value < 0) continue;
        const bool kib = line.find(" kB", colon) != std::string::npos;
        figures[line.substr(0, colon)] = static_cast<std::uint64_t>(*value) * (kib ? 1024u : 1u);
    }
    return figures;
}

/// The value of the first "/proc/cpuinfo" line of that name.
std::optional<std::string> CpuInfo(const std::string& name) {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
        if (key != name) continue;
        std::string value = line.substr(colon + 1);
        const auto first = value.find_first_not_of(" \t");
        return first == std::string::npos ? std::string() : value.substr(first);
    }
    return std::nullopt;
}

/// The cpuN folders of the processors the kernel lists.
std::vector<std::filesystem::path> CpuFolders() {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(CPU_FOLDER, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 3 && name.starts_with("cpu") && std::isdigit(static_cast<unsigned char>(name[3])) &&
            std::filesystem::exists(entry.path() / "topology", error))
            folders.push_back(entry.path());
    }
    return folders;
}

/// "32K", "1024K", "8M" of a cache size file in bytes.
std::optional<std::int64_t> CacheBytes(const std::string& text) {
    const auto value = LeadingNumber(text);
    if (!value) return std::nullopt;
    if (text.find('K') != std::string::npos) return *value * 1024;
    if (text.find('M') != std::string::npos) return *value * 1024 * 1024;
    return value;
}

}  // namespace

std::optional<std::uint64_t> HostSystemControls::PageSize() const {
    const long size = sysconf(_SC_PAGESIZE);
    if (size <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

std::optional<MemoryPages> HostSystemControls::Pages() const {
    const auto page = PageSize();
    const auto figures = MemInfo();
    const auto free = figures.find("MemFree");
    const auto inactive = figures.find("Inactive");
    if (!page || free == figures.end() || inactive == figures.end()) return std::nullopt;
    return MemoryPages{free->second / *page, inactive->second / *page};
}

std::optional<SwapUsage> HostSystemControls::Swap() const {
    const auto figures = MemInfo();
    const auto total = figures.find("SwapTotal");
    const auto free = figures.find("SwapFree");
    if (total == figures.end() || free == figures.end()) return std::nullopt;
    const std::uint64_t used = total->second >= free->second ? total->second - free->second : 0;
    return SwapUsage{total->second, free->second, used};
}

std::optional<std::int64_t> HostSystemControls::Integer(const std::string& name) const {
    if (name == "hw.physicalcpu") {
        std::set<std::pair<std::string, std::string>> cores;
        for (const auto& folder : CpuFolders()) {
            const auto package = FirstLineOf(folder / "topology" / "physical_package_id");
            const auto core = FirstLineOf(folder / "topology" / "core_id");
            if (package && core) cores.emplace(*package, *core);
        }
        if (cores.empty()) return std::nullopt;
        return static_cast<std::int64_t>(cores.size());
    }
    if (name == "machdep.cpu.thread_count") {
        const auto folders = CpuFolders();
        if (folders.empty()) return std::nullopt;
        return static_cast<std::int64_t>(folders.size());
    }
    if (name == "hw.cpufrequency") {
        if (const auto khz = FirstLineOf(CPU_FOLDER / "cpu0" / "cpufreq" / "cpuinfo_max_freq")) {
            if (const auto value = LeadingNumber(*khz); value && *value > 0) return *value * 1000;
        }
        if (const auto mhz = CpuInfo("cpu MHz")) {
            if (const auto value = LeadingNumber(*mhz); value && *value > 0) return *value * 1000000;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::int64_t> HostSystemControls::Hardware(int number) const {
    int level = 0;
    std::string type;
    int sysconfName = 0;
    if (number == HW_MEMSIZE) {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0) return std::nullopt;
        return static_cast<std::int64_t>(pages) * pageSize;
    }
    switch (number) {
        case HW_L1_INSTRUCTION_CACHE:
            level = 1;
            type = "Instruction";
            sysconfName = _SC_LEVEL1_ICACHE_SIZE;
            break;
        case HW_L1_DATA_CACHE:
            level = 1;
            type = "Data";
            sysconfName = _SC_LEVEL1_DCACHE_SIZE;
            break;
        case HW_L2_CACHE:
            level = 2;
            type = "Unified";
            sysconfName = _SC_LEVEL2_CACHE_SIZE;
            break;
        case HW_L3_CACHE:
            level = 3;
            type = "Unified";
            sysconfName = _SC_LEVEL3_CACHE_SIZE;
            break;
        default:
            return std::nullopt;
    }
    // Machines without the cache folder (some virtual ones) still answer through the C library.
    const auto fromLibrary = [sysconfName]() -> std::optional<std::int64_t> {
        const long size = sysconf(sysconfName);
        if (size <= 0) return std::nullopt;
        return size;
    };
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(CPU_FOLDER / "cpu0" / "cache", error)) {
        if (!entry.path().filename().string().starts_with("index")) continue;
        const auto entryLevel = FirstLineOf(entry.path() / "level");
        const auto entryType = FirstLineOf(entry.path() / "type");
        const auto size = FirstLineOf(entry.path() / "size");
        if (!entryLevel || !entryType || !size) continue;
        if (LeadingNumber(*entryLevel) != level || *entryType != type) continue;
        return CacheBytes(*size);
    }
    return fromLibrary();
}

std::optional<std::string> HostSystemControls::Text(const std::string& name) const {
    if (name == "machdep.cpu.brand_string") return CpuInfo("model name");
    return std::nullopt;
}

}  // namespace Korvel::Common::Platform::Host
