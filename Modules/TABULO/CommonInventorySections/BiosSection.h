#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/Entities/SmBiosInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Korvel::Common {
class SmBios;
}

namespace Korvel::Tabulo {

/// The firmware record from the SMBIOS table's BIOS information (type 0).
class BiosSection : public Korvel::Common::ISection<SmBiosInfo> {
public:
    explicit BiosSection(std::weak_ptr<Korvel::Common::SmBios> smbios) : _smbios(std::move(smbios)) {}

    /// Overwrites date, ROM size, manufacturer and version from the first type-0 structure with a
    /// vendor (else the last one). Throws std::bad_weak_ptr, leaving `bios` as it was, when the
    /// table is gone.
    void GetInfo(SmBiosInfo& bios) override;

    /// The ROM size in bytes of the size byte, the table's version and the extended size word
    /// (none when the structure is too short to hold it); 0 for the reserved units and sizes that do
    /// not fit 31 bits.
    static std::int32_t RomSize(std::uint8_t sizeByte, std::uint32_t version, std::optional<std::uint16_t> extended);
    /// Seconds since the epoch of midnight local time (summer time where it applies that day) of
    /// "mm/dd/yyyy" (a two-digit year is 19yy); 0 when the text has another form.
    static std::int64_t ReleaseDate(const std::string& text);

private:
    std::weak_ptr<Korvel::Common::SmBios> _smbios;
};

}  // namespace Korvel::Tabulo
