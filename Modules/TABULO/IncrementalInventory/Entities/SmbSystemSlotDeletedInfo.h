#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/SmbSystemSlotInfo.h"

#include <cstdint>

namespace Korvel::Tabulo {

/// A removed item of the "boards" section as the incremental document lists it.
class SmbSystemSlotDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    std::int32_t slotId;

    /// Copies the naming fields of the removed item.
    explicit SmbSystemSlotDeletedInfo(const SmbSystemSlotInfo& item);

    /// {"slotId"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
