#include "Base/Common/Util/EndianParser.h"

#include <cstdint>

namespace Korvel::Common {

bool EndianParser::CheckBigEndian() {
    const std::uint32_t value = 0x01020304;
    unsigned char first = 0;
    std::memcpy(&first, &value, 1);
    return first == 0x01;
}

EndianParser::EndianType EndianParser::GetSystemEndian() {
    static const EndianType system = CheckBigEndian() ? Big : Little;
    return system;
}

}  // namespace Korvel::Common
