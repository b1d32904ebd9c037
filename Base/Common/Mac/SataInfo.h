#pragma once

#include <list>

namespace Korvel::Common {

/// Finds the SATA devices behind an AHCI controller in the hardware registry.
class SataInfo {
public:
    /// Appends to `devices` every "IOAHCIDevice" behind the "PRT" ports of the AHCI controller of
    /// the "SATA" child of `root`; the caller releases them.
    static void GetSataDevicesEntry(unsigned int& root, std::list<unsigned int>& devices);
};

}  // namespace Korvel::Common
