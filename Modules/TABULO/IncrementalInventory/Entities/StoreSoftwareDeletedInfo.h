#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/StoreSoftwareInfo.h"

#include <string>

namespace Korvel::Tabulo {

/// A removed item of the "storeSoftware" section as the incremental document lists it.
class StoreSoftwareDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    std::string name;
    std::string version;
    std::string programId;

    /// Copies the naming fields of the removed item.
    explicit StoreSoftwareDeletedInfo(const StoreSoftwareInfo& item);

    /// {"name", "programId", "version"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
