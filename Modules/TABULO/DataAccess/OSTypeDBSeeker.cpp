#include "Modules/TABULO/DataAccess/OSTypeDBSeeker.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Entities/OperatingSystemType.h"

namespace Korvel::Tabulo {

std::int32_t OSTypeDBSeeker::GetOSType() const {
    using Korvel::Common::OperatingSystemType;
    const auto text =
        Korvel::Common::V2::DataBase::GetOptionalStringDataTable(OperatingSystemType::OPERATING_SYSTEM_AGENT_DATA);
    if (!text) return OperatingSystemType::Unknown;
    return OperatingSystemType::FromString(*text);
}

}  // namespace Korvel::Tabulo
