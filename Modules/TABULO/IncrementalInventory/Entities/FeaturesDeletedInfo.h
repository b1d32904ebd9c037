#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/FeaturesInfo.h"

#include <string>

namespace Korvel::Tabulo {

/// A removed item of the "features" section as the incremental document lists it.
class FeaturesDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    std::string version;

    /// Copies the naming fields of the removed item.
    explicit FeaturesDeletedInfo(const FeaturesInfo& item);

    /// {"version"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
