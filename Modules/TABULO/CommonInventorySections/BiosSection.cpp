#include "Modules/TABULO/CommonInventorySections/BiosSection.h"

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Util/WxStringFromStdString.h"

#include <ctime>
#include <list>
#include <regex>

namespace Korvel::Tabulo {

namespace {

constexpr std::uint8_t BIOS_INFORMATION = 0;
constexpr std::size_t VENDOR = 0x04;
constexpr std::size_t BIOS_VERSION = 0x05;
constexpr std::size_t RELEASE_DATE = 0x08;
constexpr std::size_t ROM_SIZE = 0x09;
constexpr std::size_t EXTENDED_ROM_SIZE = 0x18;
constexpr std::uint32_t EXTENDED_SIZE_VERSION = 0x0301;
constexpr std::int64_t BIOS_MEGABYTE = 1048576;
constexpr std::int64_t GIGABYTE = 1073741824;
constexpr std::int64_t LARGEST_SIZE = 0x7fffffff;

}  // namespace

std::int32_t BiosSection::RomSize(std::uint8_t sizeByte, std::uint32_t version, std::optional<std::uint16_t> extended) {
    if (sizeByte != 0xff) return (static_cast<std::int32_t>(sizeByte) + 1) * 65536;
    if (version < EXTENDED_SIZE_VERSION) return 256 * 65536;
    if (!extended) return 0;
    const std::int64_t count = *extended & 0x3fff;
    const unsigned unit = *extended >> 14;
    std::int64_t size = 0;
    if (unit == 0) size = count * BIOS_MEGABYTE;
    if (unit == 1) size = count * GIGABYTE;
    return size > LARGEST_SIZE ? 0 : static_cast<std::int32_t>(size);
}

std::int64_t BiosSection::ReleaseDate(const std::string& text) {
    static const std::regex pattern(R"(^(\d{1,2})/(\d{1,2})/(\d{4}|\d{2})$)");
    std::smatch parts;
    if (!std::regex_match(text, parts, pattern)) return 0;
    std::tm fields{};
    fields.tm_mon = std::stoi(parts[1].str()) - 1;
    fields.tm_mday = std::stoi(parts[2].str());
    const int year = std::stoi(parts[3].str());
    fields.tm_year = (parts[3].length() == 2 ? 1900 + year : year) - 1900;
    if (fields.tm_mon < 0 || fields.tm_mon > 11 || fields.tm_mday < 1 || fields.tm_mday > 31) return 0;
    // Midnight of that day in the zone's own season: the system tells whether summer time applies.
    fields.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&fields);
    return seconds == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(seconds);
}

void BiosSection::GetInfo(SmBiosInfo& bios) {
    const std::shared_ptr<Korvel::Common::SmBios> table(_smbios);
    std::list<Korvel::Common::SmBios::CStruct*> structures;
    table->GetStructData(BIOS_INFORMATION, structures);
    bios.date = 0;
    for (const auto* structure : structures) {
        bios.date = ReleaseDate(structure->StringField(RELEASE_DATE));
        if (const auto sizeByte = structure->FieldByte(ROM_SIZE)) {
            std::optional<std::uint16_t> extended;
            if (const auto bytes = structure->FieldBytes(EXTENDED_ROM_SIZE, 2))
                extended = static_cast<std::uint16_t>((*bytes)[0] | ((*bytes)[1] << 8));
            bios.romSize = RomSize(*sizeByte, table->Version(), extended);
        }
        const std::string vendor = structure->StringField(VENDOR);
        bios.manufacturer = WxStringFromStdString(vendor);
        bios.version = WxStringFromStdString(structure->StringField(BIOS_VERSION));
        if (!vendor.empty()) break;
    }
}

}  // namespace Korvel::Tabulo
