#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Base/Common/Platform/CfValue.h"
#include "Modules/TABULO/Entities/CdromInfo.h"

#include <list>
#include <set>
#include <string>

namespace Korvel::Tabulo {

/// The optical drives behind the SATA AHCI controller of the hardware registry, with the volume
/// of an inserted disc as diskutil describes it.
class CdromSection : public Korvel::Common::ISection<std::list<CdromInfo>> {
public:
    /// Appends one record per ATAPI device, in port order; nothing without "AppleACPIPCI".
    void GetInfo(std::list<CdromInfo>& drives) override;

    /// Fills the logical disk and the features from diskutil's description of the medium; a
    /// description that is not a property list leaves both empty.
    static void ApplyVolume(const Korvel::Common::Platform::CfValuePtr& description, CdromInfo& info);
    /// The optical device types of a comma-separated text, as the drive's features.
    static std::set<wxString> Features(const wxString& deviceTypes);
};

/// Fills `info` from the registry entry of one ATAPI drive and diskutil's answer for its medium;
/// every entry taken is released again.
void GetCdromDiskInfo(unsigned int drive, CdromInfo& info);

}  // namespace Korvel::Tabulo
