#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/Entities/SmBiosInfo.h"

#include <cstdint>
#include <string>

namespace Korvel::Tabulo {

/// The firmware record of a machine without an SMBIOS table: the platform-expert service's time
/// stamp and manufacturer, and the boot ROM version of the hardware report or of the device tree.
class AlternativeBiosSection : public Korvel::Common::ISection<SmBiosInfo> {
public:
    static constexpr const char* PLATFORM_CLASS = "IOPlatformExpertDevice";
    static constexpr const char* NO_PLATFORM = "No \"IOPlatformExpertDevice\" IOService in IORegistry ";
    static constexpr const char* TIME_STAMP_PATTERN = "%a %b %d %H:%M:%S PDT %Y ";
    static constexpr const char* HARDWARE_COMMAND = "system_profiler -xml SPHardwareDataType";
    static constexpr const char* DEVICE_TREE_COMMAND = "ioreg -a  -l -p IODeviceTree -c IORegistryEntry";

    /// Overwrites the fields it finds; "romSize" is never set. Throws the property-list parser's
    /// errors on output of another shape.
    void GetInfo(SmBiosInfo& bios) override;

    /// Seconds since the epoch of a platform time stamp (local time, no daylight saving); 0 when
    /// the text does not match the pattern.
    static std::int64_t TimeStamp(const std::string& text);
    /// The last boot ROM version of the hardware report's items; empty when there is none.
    static std::string BootRomVersion(const std::string& report);
    /// The firmware version of the device tree's "system-firmware-version" after "iBoot-"; empty
    /// when there is none.
    static std::string FirmwareVersion(const std::string& deviceTree);
};

}  // namespace Korvel::Tabulo
