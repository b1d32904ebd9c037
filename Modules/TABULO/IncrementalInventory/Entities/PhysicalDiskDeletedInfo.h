#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Base/Common/IdentificationSystem/FirstInventory/PhysicalDiskInfo.h"

#include <string>

namespace Korvel::Tabulo {

/// A removed item of the "disk" section as the incremental document lists it.
class PhysicalDiskDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    std::string pnpDeviceId;
    std::string manufacturer;
    std::string mediaType;
    std::string model;
    std::string serial;

    /// Copies the naming fields of the removed item.
    explicit PhysicalDiskDeletedInfo(const Korvel::Common::PhysicalDiskInfo& item);

    /// {"manufacturer", "mediaType", "model", "pnpDeviceId", "serial"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
