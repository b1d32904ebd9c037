#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/Entities/HardwareInfo.h"

#include <list>
#include <string>

namespace Korvel::Tabulo {

/// The USB devices of system_profiler's SPUSBDataType listing: the devices of the first bus of
/// the first data type, walked as an XML document.
class HardwareSection : public Korvel::Common::ISection<std::list<HardwareInfo>> {
public:
    /// Appends one record per device entry; unreadable output is logged and adds nothing.
    void GetInfo(std::list<HardwareInfo>& devices) override;
    /// Appends the device entries of a listing (see GetInfo).
    static void ParseDevices(const std::string& listing, std::list<HardwareInfo>& devices);
};

}  // namespace Korvel::Tabulo
