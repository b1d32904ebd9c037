#pragma once

#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Modules/VOLTARO/Entities/DeviceInfo.h"
#include "Modules/VOLTARO/Entities/InventoryInfo.h"
#include "Modules/VOLTARO/ForbiddenPrograms/ForbiddenProgramsSection.h"
#include "Modules/VOLTARO/Inventory/PowerSection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Korvel::Voltaro {

/// Gathers the power inventory of one period from the tracking tables and hands it to the outbox
/// (zipped and encrypted) as "<host>.jsonvoltaro".
class InventoryVoltaro {
public:
    /// Builds the consumption section over the stored plan map.
    explicit InventoryVoltaro(std::weak_ptr<Korvel::Common::IIdentificationSystem> identification);

    /// True when the document reached the outbox; nothing is left in the temporary folder when a
    /// step of the chain fails.
    bool GenerateInventoryFile();
    /// The document of the period.
    InventoryInfo GetInventoryInfo();
    /// Now and the agent GUID.
    DeviceInfo GetDeviceInfo();
    /// The USB attempts of the period; -1 when there are none.
    std::int32_t GetUsbInfo();
    /// The agent GUID; empty when there is none.
    std::string GetGuid();

private:
    std::weak_ptr<Korvel::Common::IIdentificationSystem> _identificationSystem;
    std::unique_ptr<PowerSection> _powerSection;
    ForbiddenProgramsSection _forbiddenProgramsSection;
};

}  // namespace Korvel::Voltaro
