#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ProcessorInfo.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ICommandLineWrapper.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Common {
class SmBios;
}

namespace Korvel::CORE {

/// The SMBIOS processor-family names by code (the codes of the standard's edition this agent
/// knows); a code not in it is "Invalid".
extern const std::map<std::uint16_t, std::string> FAMILIES;

/// The processors from the SMBIOS table (types 4 and 7), with cache sizes from the system controls.
/// The list accumulates: one object serves one GetInfo.
class ProcessorsInventory {
public:
    static constexpr const char* PROCESSORS_ERROR = "Error getting Procesors Info";
    /// The cache handle of a processor without that cache.
    static constexpr std::uint16_t NO_CACHE = 0xFFFF;

    explicit ProcessorsInventory(std::weak_ptr<Common::SmBios> smbios);

    /// The processors; a failure (a cache without a size included) ends the list, logged, with the
    /// processors completed before it.
    std::vector<Common::ProcessorInfo> GetInfo();

    /// "hw.physicalcpu", 0 when it cannot be read.
    std::uint16_t GetPhysicalCpu() const;
    void LoadCharacteristics(Common::ProcessorInfo& processor, std::uint16_t flags) const;
    void LoadCache(Common::ProcessorInfo& processor, std::uint16_t handle) const;
    std::string CacheLocation(std::uint8_t code) const;
    std::string ProcessorFamily(std::uint16_t code) const;
    std::string ProcessorUpgrade(std::uint8_t code) const;
    /// The size of a cache level from `sysctl -a`; 0 when none is printed.
    static std::int32_t getCacheSize(std::uint8_t level);
    /// The shell line getCacheSize runs for a level.
    static std::string CacheSizeCommand(unsigned level);

private:
    std::shared_ptr<Common::SmBios> Table() const;

    std::weak_ptr<Common::SmBios> _smbios;
    std::vector<Common::ProcessorInfo> _processors;
};

/// The one processor package of a computer without an SMBIOS table, from the system controls, the
/// platform-expert service and `uname -p`.
class AlternativeProcessorsInventory {
public:
    static constexpr const char* SOCKET = "SoC";
    static constexpr const char* ARCHITECTURE_COMMAND = "uname -p";

    /// Throws std::logic_error "System cannot be nullptr" for an empty wrapper.
    explicit AlternativeProcessorsInventory(std::unique_ptr<Common::ICommandLineWrapper> system);
    std::vector<Common::ProcessorInfo> GetInfo();

private:
    std::unique_ptr<Common::ICommandLineWrapper> _system;
    std::vector<Common::ProcessorInfo> _processors;
};

}  // namespace Korvel::CORE
