#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/MemoryInfo.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ICommandLineWrapper.h"

#include <cstdint>
#include <memory>
#include <string>

#include <wx/string.h>

namespace Korvel::Common {
class SmBios;
}

namespace Korvel::CORE {

/// The memory record from the SMBIOS table (physical memory arrays and memory devices) and the
/// kernel's memory statistics. The record accumulates: one object serves one GetInfo.
class MemoryInventory {
public:
    explicit MemoryInventory(std::weak_ptr<Common::SmBios> smbios);

    /// The record; any failure is logged ("Error getting Memory Info") and the record comes back as
    /// filled so far.
    Common::MemoryInfo GetInfo();
    /// The record as filled so far (by GetInfo or by the loaders called one by one).
    const Common::MemoryInfo& Info() const { return _info; }

    void LoadSystemMemory();
    void LoadPhysicalMemory();
    /// Appends the type-17 devices of one array.
    bool LoadDevicesT17(std::uint16_t arrayHandle);
    /// The system-memory array's capacity, count and devices.
    bool LoadDevicesT16_17();
    /// The modules of the old memory-controller structures (types 5 and 6).
    bool LoadDeviceT5_T6();

    wxString GetRamManufacturer(const wxString& code) const;
    static std::string ConvertHex(std::uint16_t value);
    static std::string GetMemoryTypeT6(std::uint16_t flags);
    static std::string GetFormFactorT17(std::uint8_t code);
    static std::string GetMemoryTypeT17(std::uint8_t code);

private:
    std::shared_ptr<Common::SmBios> Table() const;

    std::weak_ptr<Common::SmBios> _smbios;
    Common::MemoryInfo _info;
};

/// Swap totals in bytes.
struct SwapFigures {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    std::uint64_t used = 0;
};

/// Page size, free and inactive memory into the record; "Error" on standard output (and the fields
/// kept) when the statistics cannot be read. True on success.
bool GetPhysicalRamFree(Common::MemoryInfo& info);
/// The swap usage; zeros when it cannot be read.
SwapFigures GetxswUsage();
std::uint64_t GetSwapFileSize();
std::uint64_t GetSwapFileFree();

/// The memory record of a computer without an SMBIOS table, from the kernel's statistics and the
/// device tree. Throws std::logic_error "Error getting Memory Info" when the statistics cannot be read.
class AlternativeMemoryInventory {
public:
    static constexpr const char* DEVICE_TREE_COMMAND = "ioreg -a  -l -p IODeviceTree -c IORegistryEntry";
    static constexpr const char* COMPATIBILITY_COMMAND = "ioreg -a -c IOKitRegistryCompatibility";
    /// More banks than this count as a missing bank count.
    static constexpr std::uint64_t MAX_BANKS = 64;

    /// Throws std::logic_error "System cannot be nullptr" for an empty wrapper.
    explicit AlternativeMemoryInventory(std::unique_ptr<Common::ICommandLineWrapper> system);
    Common::MemoryInfo GetInfo();

private:
    std::unique_ptr<Common::ICommandLineWrapper> _system;
};

}  // namespace Korvel::CORE
