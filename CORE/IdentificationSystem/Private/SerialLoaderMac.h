#pragma once

#include "CORE/IdentificationSystem/Private/ISerialLoader.h"

#include <string>

namespace Korvel::CORE {

/// Serial numbers from the hardware overview of system_profiler, the platform-expert entry of the
/// hardware registry and the device tree. No state; every call asks the system again.
class SerialLoaderMac : public ISerialLoader {
public:
    static constexpr const char* SERIAL_COMMAND = R"(system_profiler SPHardwareDataType | grep -E -i "Serial\sNumber")";
    static constexpr const char* CHIP_COMMAND =
        R"(system_profiler SPHardwareDataType | grep -E -i "Chip|Processor\sName")";
    static constexpr const char* DEVICE_TREE_COMMAND = "ioreg -a  -l -p IODeviceTree -c IORegistryEntry";

    /// The chip or processor name, one blank, then the printable bytes of the device tree's
    /// "unique-chip-id" (none when the tree cannot be read).
    std::string GetProcessorSerial() override;
    /// The system serial, asked for a second time.
    std::string GetChassisSerial() override;
    std::string GetSystemSerial() override;
    /// "mlb-serial-number" of the platform-expert entry, up to its first zero byte.
    std::string GetBaseBoardSerial() override;

    /// The value of a "label: value" answer of `command`: the second piece when the output is split
    /// at runs of colons, white space trimmed; "" for no output or no colon.
    static std::string ProcessComand(const std::string& command);
    /// ProcessComand's reading of an answer already at hand.
    static std::string ValueOfAnswer(const std::string& output);
    /// The printable bytes of the first "unique-chip-id" of a device-tree dump; "" when the dump is
    /// not a property list, has no such key, or its value does not decode. Never throws.
    static std::string ChipIdOfDeviceTree(const std::string& dump);
};

}  // namespace Korvel::CORE
