#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Base/Common/IdentificationSystem/FirstInventory/ProcessorInfo.h"

#include <cstdint>
#include <string>

namespace Korvel::Tabulo {

/// A removed item of the "processorSlot" section as the incremental document lists it.
class ProcessorDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    std::int64_t index;
    std::string manufacturer;
    std::string model;

    /// Copies the naming fields of the removed item.
    explicit ProcessorDeletedInfo(const Korvel::Common::ProcessorInfo& item);

    /// {"index", "manufacturer", "model"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
