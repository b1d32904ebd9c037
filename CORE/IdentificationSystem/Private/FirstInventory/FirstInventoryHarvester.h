#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/FirstInventoryInfo.h"

#include <cstdint>
#include <memory>

namespace Korvel::Common {
class SmBios;
}

namespace Korvel::CORE {

/// Builds one first inventory by running the collectors in a fixed order: the SMBIOS-described
/// parts (memory, setup, processors) from the table when it is valid, else through the command
/// line; then network adapters, disks, device name, operating system, device type, domain, agent
/// version and profile. Serves one harvest; catches nothing a collector lets out.
class FirstInventoryHarvester {
public:
    static constexpr const char* NO_BIOS = "There is not BIOS information. Using alternative method";

    /// `smbios` is locked for the harvest; `profile` goes into the record as it is.
    FirstInventoryHarvester(std::weak_ptr<Common::SmBios> smbios, std::uint64_t profile);

    /// Runs the harvest and gives a copy of the record.
    Common::FirstInventoryInfo GetFirstInventory();

private:
    // One step each; a step whose collector this program does not have yet leaves its part of the
    // record at the default.
    void CollectFromSmBios(const std::shared_ptr<Common::SmBios>& smbios);
    void CollectThroughCommandLine();
    void CollectNetworkAdapters();
    void CollectDisks();
    void CollectOperatingSystem();
    void CollectDomain();

    std::weak_ptr<Common::SmBios> _smbios;
    Common::FirstInventoryInfo _info;
    std::uint64_t _profile;
};

}  // namespace Korvel::CORE
