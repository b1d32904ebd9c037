#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Base/Common/IdentificationSystem/FirstInventory/SmbMemoryDeviceInfo.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <vector>

namespace Korvel::Common {

/// Totals of physical memory, swap space and memory pages, in bytes. One per inventory.
class MemoryInfo final : public ISerializerJson {
public:
    /// Number of memory slots.
    std::int16_t slotCount = 0;
    std::int64_t freePageMemory = 0;
    std::int64_t pageMemorySize = 0;
    std::int64_t freePhysicalMemory = 0;
    std::int64_t physicalMemorySize = 0;
    /// Physical memory plus total swap space.
    std::uint64_t maxRam = 0;
    std::uint64_t freeVrMemory = 0;
    std::uint64_t vrMemorySize = 0;
    /// Carried from the collector to its users only: never read, written or compared.
    std::vector<SmbMemoryDeviceInfo> devices;

    MemoryInfo() = default;
    /// Reads the eight stored numbers; the device list stays empty. Never fails.
    explicit MemoryInfo(const boost::property_tree::ptree& tree);

    /// The JSON object: exactly the eight numbers.
    operator json::JSON() const override;
    /// The registration form: "Devices" (slotCount) ... "VirtualSize".
    operator boost::property_tree::ptree() const;

    /// The eight numbers are equal.
    bool operator==(const MemoryInfo& other) const;
    bool operator!=(const MemoryInfo& other) const { return !(*this == other); }
};

}  // namespace Korvel::Common
