#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Base/Common/IdentificationSystem/FirstInventory/NetworkAdapterInfo.h"

#include <string>

namespace Korvel::Tabulo {

/// A removed item of the "networkAdapter" section as the incremental document lists it.
class NetworkAdapterDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    std::string name;
    std::string manufacturer;
    std::string type;

    /// Copies the naming fields of the removed item.
    explicit NetworkAdapterDeletedInfo(const Korvel::Common::NetworkAdapterInfo& item);

    /// {"manufacturer", "name", "type"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
