#include "CORE/IdentificationSystem/HardwareHash/UuidLoader.h"

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"

#include <array>
#include <cstddef>
#include <list>

namespace Korvel::CORE::HardwareHash {

UuidLoader::UuidLoader(std::shared_ptr<Common::SmBios> smbios) : _smbios(std::move(smbios)) {}

std::string UuidLoader::GetUUID() const {
    using Common::SmBios;
    if (!_smbios) return {};
    std::list<SmBios::CStruct*> systems;
    _smbios->GetStructData(SmBios::_SYSTEM::TYPE, systems);
    if (systems.empty()) return {};
    if (_smbios->Version() < _minVersion) return {};
    const auto bytes = systems.front()->FieldBytes(offsetof(SmBios::_SYSTEM, uuid), 16);
    if (!bytes) return {};
    // The first three fields are little-endian numbers whatever the table's version says.
    static constexpr std::array<std::size_t, 16> ORDER{3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < ORDER.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        const std::uint8_t byte = (*bytes)[ORDER[i]];
        text += HEX[byte >> 4];
        text += HEX[byte & 15];
    }
    return text;
}

}  // namespace Korvel::CORE::HardwareHash
