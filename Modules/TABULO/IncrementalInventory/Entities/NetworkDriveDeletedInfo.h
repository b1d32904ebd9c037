#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/NetworkDrivesHandler/NetworkDriveInfo.h"

#include <string>

namespace Korvel::Tabulo {

/// A removed item of the "unitMappings" section as the incremental document lists it.
class NetworkDriveDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    std::string unit;
    std::string path;

    /// Copies the naming fields of the removed item.
    explicit NetworkDriveDeletedInfo(const NetworkDriveInfo& item);

    /// {"path", "unit"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
