#pragma once

#include "Base/Common/Entities/Configuration/CommunicationsInfo.h"
#include "Base/Common/Entities/Configuration/TabuloConfigurationInfo.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Korvel::Common {
class IDataBase;
class IIdentificationSystem;
}  // namespace Korvel::Common

namespace Korvel::Tabulo {

/// The asset-inventory document generator the inventory action starts: writes the full or
/// incremental document, keeps its reference copy and puts the package into the outbox.
class ITabuloInventoryGenerator {
public:
    virtual ~ITabuloInventoryGenerator() = default;
    /// Throws on a failure; the inventory action reports the text.
    virtual void GenerateInventory(bool incremental) = 0;
};

/// Makes one generator per inventory run from the database, the identification system, the
/// "tabulo" section, the "communication" section and the profile id; null when none can be made.
using TabuloInventoryFactory = std::function<std::unique_ptr<ITabuloInventoryGenerator>(
    std::weak_ptr<Korvel::Common::IDataBase>, std::weak_ptr<Korvel::Common::IIdentificationSystem>,
    const Korvel::Common::TabuloConfigurationInfo&, const Korvel::Common::CommunicationsInfo&, std::int32_t)>;

/// The factory the module uses: each run is a TabuloInventory, made when the run starts.
TabuloInventoryFactory DefaultTabuloInventoryFactory();

}  // namespace Korvel::Tabulo
