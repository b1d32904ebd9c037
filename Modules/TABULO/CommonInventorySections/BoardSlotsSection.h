#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/Entities/SmbSystemSlotInfo.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace Korvel::Common {
class SmBios;
}

namespace Korvel::Tabulo {

/// The system slots of the SMBIOS table (type 9), then the security chip that system_profiler
/// reports, with the handle of the table's TPM device (type 43).
class BoardSlotsSection : public Korvel::Common::ISection<std::list<SmbSystemSlotInfo>> {
public:
    static constexpr const char* BRIDGE_COMMAND = "system_profiler -xml SPiBridgeDataType";
    static constexpr const char* NO_CHIP = "T2 chip is not present on this system";
    /// The slot type the security chip's record gets.
    static constexpr std::uint8_t SECURITY_CHIP_TYPE = 0xc1;

    explicit BoardSlotsSection(std::weak_ptr<Korvel::Common::SmBios> smbios) : _smbios(std::move(smbios)) {}

    /// Appends one record per slot, then at most the security chip's. Throws std::bad_weak_ptr,
    /// leaving the list as it was, when the table is gone; throws the property-list parser's errors
    /// (the slots stay appended).
    void GetInfo(std::list<SmbSystemSlotInfo>& slots) override;
    /// Appends the security chip that system_profiler reports; true when it appended.
    bool GetTpmInfo(std::list<SmbSystemSlotInfo>& slots);
    /// Appends the security chip of a bridge report; true when it appended. Throws the
    /// property-list parser's errors on non-empty output of another shape.
    static bool ParseBridgeReport(const std::string& report, std::list<SmbSystemSlotInfo>& slots);

    /// The name of a slot type code; empty for codes without one.
    static std::string Type(std::uint8_t code);
    /// The name of a current-usage code; empty for codes without one.
    static std::string CurrentUsage(std::uint8_t code);

private:
    std::weak_ptr<Korvel::Common::SmBios> _smbios;
};

/// The system slots of a machine without an SMBIOS table: none.
class AlternativeBoardSlotsSection : public Korvel::Common::ISection<std::list<SmbSystemSlotInfo>> {
public:
    /// Leaves the list as it is.
    void GetInfo(std::list<SmbSystemSlotInfo>&) override {}
};

}  // namespace Korvel::Tabulo
