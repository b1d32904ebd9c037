#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/Entities/StoreSoftwareInfo.h"

#include <vector>

namespace Korvel::Tabulo {

/// The store applications: a Windows inventory, none on this platform.
class StoreSoftwareSection : public Korvel::Common::ISection<std::vector<StoreSoftwareInfo>> {
public:
    /// Logs that the inventory is Windows only and leaves the vector unchanged.
    void GetInfo(std::vector<StoreSoftwareInfo>& applications) override;
};

}  // namespace Korvel::Tabulo
