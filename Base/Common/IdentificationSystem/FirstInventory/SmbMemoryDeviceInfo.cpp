#include "Base/Common/IdentificationSystem/FirstInventory/SmbMemoryDeviceInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Device = SmbMemoryDeviceInfo;

const auto kSmbMemoryDeviceInfoFields = std::make_tuple(
    F("speed", nullptr, &Device::speed), F("size", nullptr, &Device::size),
    F("bank", nullptr, &Device::bank, Coding::Locale), F("formFactor", nullptr, &Device::formFactor, Coding::Locale),
    F("manufacturer", nullptr, &Device::manufacturer, Coding::Locale),
    F("name", nullptr, &Device::name, Coding::Locale), F("model", nullptr, &Device::model, Coding::Locale),
    F("handler", nullptr, &Device::handler, Coding::Locale), F("serial", nullptr, &Device::serial, Coding::Locale),
    F("type", nullptr, &Device::type, Coding::Locale));

}  // namespace

SmbMemoryDeviceInfo::SmbMemoryDeviceInfo(const pt::ptree& tree) { ReadFields(tree, *this, kSmbMemoryDeviceInfoFields); }

SmbMemoryDeviceInfo::operator json::JSON() const { return ObjectOf(*this, kSmbMemoryDeviceInfoFields); }

bool SmbMemoryDeviceInfo::operator==(const SmbMemoryDeviceInfo& other) const {
    return SameFields(*this, other, kSmbMemoryDeviceInfoFields);
}

bool SmbMemoryDeviceInfo::HasSameKey(const SmbMemoryDeviceInfo& other) const {
    return bank == other.bank && handler == other.handler && name == other.name;
}

}  // namespace Korvel::Common
