#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Base/Common/Entities/SoftwareRegisteredInfo.h"

#include <string>

namespace Korvel::Tabulo {

/// A removed item of the "software" section as the incremental document lists it.
class SoftwareDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    std::string name;
    std::string version;
    std::string productCode;
    std::string softwareKey;

    /// Copies the naming fields of the removed item.
    explicit SoftwareDeletedInfo(const Korvel::Common::SoftwareRegisteredInfo& item);

    /// {"name", "productCode", "softwareKey", "version"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
