#include "Base/Common/IdentificationSystem/FirstInventory/MemoryInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Memory = MemoryInfo;

const auto kMemoryInfoFields = std::make_tuple(
    F("slotCount", "Devices", &Memory::slotCount), F("freePageMemory", "PageFree", &Memory::freePageMemory),
    F("pageMemorySize", "PageSize", &Memory::pageMemorySize),
    F("freePhysicalMemory", "PhysicalFree", &Memory::freePhysicalMemory),
    F("physicalMemorySize", "PhysicalSize", &Memory::physicalMemorySize), F("maxRam", "MaxCapacity", &Memory::maxRam),
    F("freeVrMemory", "VirtualFree", &Memory::freeVrMemory), F("vrMemorySize", "VirtualSize", &Memory::vrMemorySize));

}  // namespace

MemoryInfo::MemoryInfo(const pt::ptree& tree) { ReadFields(tree, *this, kMemoryInfoFields); }

MemoryInfo::operator json::JSON() const { return ObjectOf(*this, kMemoryInfoFields); }

MemoryInfo::operator pt::ptree() const { return TreeOf(*this, kMemoryInfoFields); }

bool MemoryInfo::operator==(const MemoryInfo& other) const { return SameFields(*this, other, kMemoryInfoFields); }

}  // namespace Korvel::Common
