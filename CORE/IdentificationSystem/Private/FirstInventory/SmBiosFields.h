#pragma once

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Util/EndianParser.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <type_traits>

namespace Korvel::CORE {

/// The little-endian number of type T at `offset` of a structure's formatted area, in the machine's
/// order; none when the field does not lie wholly inside the formatted length.
template <typename T>
std::optional<T> SmBiosField(const Common::SmBios::CStruct& structure, std::size_t offset) {
    static_assert(std::is_integral_v<T>, "SMBIOS fields are integers");
    const auto bytes = structure.FieldBytes(offset, sizeof(T));
    if (!bytes) return std::nullopt;
    T value{};
    std::memcpy(&value, bytes->data(), sizeof(T));
    return Common::EndianParser::SwapEndian(value, Common::EndianParser::Little);
}

/// SmBiosField, 0 for a field outside the structure.
template <typename T>
T SmBiosFieldOrZero(const Common::SmBios::CStruct& structure, std::size_t offset) {
    return SmBiosField<T>(structure, offset).value_or(T{});
}

}  // namespace Korvel::CORE
