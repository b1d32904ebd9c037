#pragma once

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string>

namespace Korvel::CORE::HardwareHash {

/// Computes the hardware hash of the computer from its SMBIOS serial numbers, or from the serial
/// sources of the platform when there is no table. No state.
class HardwareHasher {
public:
    /// Processor serials are read from SMBIOS only above this version (2.2).
    static constexpr std::uint32_t PROCESSOR_SERIAL_VERSION = 0x0202;

    /// The four serial numbers the hash is made of.
    struct Serials {
        std::string chassis;
        std::string system;
        std::string baseboard;
        std::string processor;
    };

    /// The hash of `smbios` (null counts as no table). Never throws for the table's content.
    static std::string ComputeHwHash(const std::shared_ptr<Common::SmBios>& smbios);
    /// The serials ComputeHwHash digests: from the table when it is valid, else from the serial
    /// sources of the platform (after an INF line saying so).
    static Serials LoadSerials(const std::shared_ptr<Common::SmBios>& smbios);

    /// The serials of every structure of `type`, in table order, joined without separator; the
    /// serial is the string whose number sits at Structure's serialNumber offset. A structure too
    /// short to hold that byte adds nothing.
    template <typename Structure>
    static std::string LoadSmBiosSerial(unsigned char type, const Common::SmBios& smbios) {
        std::list<Common::SmBios::CStruct*> structures;
        smbios.GetStructData(type, structures);
        std::string serial;
        for (const auto* structure : structures) serial += structure->StringField(offsetof(Structure, serialNumber));
        return serial;
    }
};

}  // namespace Korvel::CORE::HardwareHash
