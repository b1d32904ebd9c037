#include "Base/Common/Entities/OperatingSystemType.h"

namespace Korvel::Common {

const std::map<std::string, OperatingSystemType::Types> OPERATING_SYSTEM_TYPES_MAP = {
    {OperatingSystemType::OPERATING_SYSTEM_WORKSTATION, OperatingSystemType::Workstation},
    {OperatingSystemType::OPERATING_SYSTEM_LAPTOP, OperatingSystemType::Laptop},
    {OperatingSystemType::OPERATING_SYSTEM_SERVER, OperatingSystemType::Server},
};

OperatingSystemType::Types OperatingSystemType::FromString(const std::string& text) {
    const auto found = OPERATING_SYSTEM_TYPES_MAP.find(text);
    return found == OPERATING_SYSTEM_TYPES_MAP.end() ? Unknown : found->second;
}

std::string OperatingSystemType::ToString(Types type) {
    switch (type) {
        case Workstation:
            return OPERATING_SYSTEM_WORKSTATION;
        case Laptop:
            return OPERATING_SYSTEM_LAPTOP;
        case Server:
            return OPERATING_SYSTEM_SERVER;
        case Unknown:
            return "Unknown";
    }
    return {};
}

}  // namespace Korvel::Common
