#include "Tests/Tools/SmBiosImage.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace Korvel::Probe {

namespace {

constexpr std::size_t ENTRY_POINT_SIZE = 31;
constexpr std::uint8_t END_OF_TABLE = 127;

/// One structure: its formatted area (header included) and its strings.
struct Structure {
    std::vector<std::uint8_t> formatted;
    std::vector<std::string> strings;
};

std::uint32_t Little(const std::vector<std::uint8_t>& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

void PutLittle(std::vector<std::uint8_t>& bytes, std::size_t at, int width, std::uint32_t value) {
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

/// Makes bytes [from, from + length) sum to 0 modulo 256 through the byte at `at`.
void Checksum(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t from, std::size_t length) {
    bytes[at] = 0;
    unsigned sum = 0;
    for (std::size_t i = from; i < from + length; ++i) sum += bytes[i];
    bytes[at] = static_cast<std::uint8_t>(-sum & 0xFF);
}

/// The structures of the table, the end-of-table one included; none when one is cut.
std::optional<std::vector<Structure>> Structures(const std::vector<std::uint8_t>& table) {
    std::vector<Structure> structures;
    std::size_t position = 0;
    while (position + 4 <= table.size()) {
        const std::uint8_t length = table[position + 1];
        if (length < 4 || position + length > table.size()) return std::nullopt;
        Structure structure;
        structure.formatted.assign(table.begin() + static_cast<std::ptrdiff_t>(position),
                                   table.begin() + static_cast<std::ptrdiff_t>(position + length));
        std::size_t place = position + length;
        if (place + 1 < table.size() && table[place] == 0) {
            place += 2;  // no strings: two zero bytes
        } else {
            while (place < table.size() && table[place] != 0) {
                const std::size_t start = place;
                while (place < table.size() && table[place] != 0) ++place;
                structure.strings.emplace_back(table.begin() + static_cast<std::ptrdiff_t>(start),
                                               table.begin() + static_cast<std::ptrdiff_t>(place));
                ++place;
            }
            if (place >= table.size()) return std::nullopt;
            ++place;  // the closing zero of the string set
        }
        const bool last = structure.formatted[0] == END_OF_TABLE;
        structures.push_back(std::move(structure));
        position = place;
        if (last) break;
    }
    return structures;
}

std::vector<std::uint8_t> Bytes(const std::vector<Structure>& structures) {
    std::vector<std::uint8_t> table;
    for (const auto& structure : structures) {
        table.insert(table.end(), structure.formatted.begin(), structure.formatted.end());
        for (const auto& text : structure.strings) {
            table.insert(table.end(), text.begin(), text.end());
            table.push_back(0);
        }
        if (structure.strings.empty()) table.push_back(0);
        table.push_back(0);
    }
    return table;
}

}  // namespace

std::optional<SmBiosTable> ReadDump(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file;
        return std::nullopt;
    }
    const std::vector<std::uint8_t> dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (dump.size() < ENTRY_POINT_SIZE || !std::equal(dump.begin(), dump.begin() + 4, "_SM_") ||
        !std::equal(dump.begin() + 0x10, dump.begin() + 0x15, "_DMI_")) {
        error = file + " does not start with an SMBIOS 2.x entry point";
        return std::nullopt;
    }
    SmBiosTable smbios;
    smbios.entryPoint.assign(dump.begin(), dump.begin() + ENTRY_POINT_SIZE);
    const std::size_t length = Little(dump, 0x16, 2);
    const std::size_t address = Little(dump, 0x18, 4);
    if (address < ENTRY_POINT_SIZE || address > dump.size() || dump.size() - address < length) {
        error = file + ": the table at " + std::to_string(address) + " does not fit the file";
        return std::nullopt;
    }
    smbios.table.assign(dump.begin() + static_cast<std::ptrdiff_t>(address),
                        dump.begin() + static_cast<std::ptrdiff_t>(address + length));
    if (!WalkTable(smbios)) {
        error = file + ": a structure of the table is cut";
        return std::nullopt;
    }
    return smbios;
}

bool WalkTable(SmBiosTable& smbios) {
    const auto structures = Structures(smbios.table);
    if (!structures) return false;
    smbios.structureCount = static_cast<std::uint16_t>(structures->size());
    smbios.largestStructure = 0;
    for (const auto& structure : *structures) {
        const auto size = Bytes({structure}).size();
        smbios.largestStructure = std::max<std::uint16_t>(smbios.largestStructure, static_cast<std::uint16_t>(size));
    }
    return true;
}

void ReplaceSerials(SmBiosTable& smbios, const std::string& serial) {
    // The offset of the serial-number string index in each structure type that has one.
    static const std::map<std::uint8_t, std::size_t> SERIAL_AT = {{1, 0x07}, {2, 0x07}, {3, 0x07}, {4, 0x20}};
    auto structures = Structures(smbios.table);
    if (!structures) return;
    for (auto& structure : *structures) {
        const auto found = SERIAL_AT.find(structure.formatted[0]);
        if (found == SERIAL_AT.end() || structure.formatted.size() <= found->second) continue;
        std::uint8_t& index = structure.formatted[found->second];
        if (index == 0 || index > structure.strings.size()) {
            structure.strings.push_back(serial);
            index = static_cast<std::uint8_t>(structure.strings.size());
        } else {
            structure.strings[index - 1] = serial;
        }
    }
    smbios.table = Bytes(*structures);
    WalkTable(smbios);
}

void SealEntryPoint(SmBiosTable& smbios, std::uint32_t tableAddress) {
    auto& entry = smbios.entryPoint;
    PutLittle(entry, 0x08, 2, smbios.largestStructure);
    PutLittle(entry, 0x16, 2, static_cast<std::uint32_t>(smbios.table.size()));
    PutLittle(entry, 0x18, 4, tableAddress);
    PutLittle(entry, 0x1C, 2, smbios.structureCount);
    Checksum(entry, 0x15, 0x10, 0x0F);
    Checksum(entry, 0x04, 0, std::min<std::size_t>(entry[0x05], entry.size()));
}

std::vector<std::uint8_t> EntryPointFor(std::uint8_t major, std::uint8_t minor) {
    std::vector<std::uint8_t> entry(ENTRY_POINT_SIZE, 0);
    std::copy_n("_SM_", 4, entry.begin());
    entry[0x05] = ENTRY_POINT_SIZE;
    entry[0x06] = major;
    entry[0x07] = minor;
    std::copy_n("_DMI_", 5, entry.begin() + 0x10);
    entry[0x1E] = static_cast<std::uint8_t>((major & 0x0F) << 4 | (minor & 0x0F));
    return entry;
}

}  // namespace Korvel::Probe
