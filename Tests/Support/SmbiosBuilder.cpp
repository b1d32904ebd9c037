#include "Tests/Support/SmbiosBuilder.h"

#include "Base/Common/Security/Base64.h"

namespace Korvel::Testing {

namespace {

void PutWord(SmbiosBuilder::Bytes& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint8_t Sum(const SmbiosBuilder::Bytes& bytes, std::size_t from, std::size_t count) {
    std::uint8_t sum = 0;
    for (std::size_t i = from; i < from + count; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
    return sum;
}

}  // namespace

SmbiosBuilder::SmbiosBuilder(std::uint8_t major, std::uint8_t minor) : _major(major), _minor(minor) {}

SmbiosBuilder& SmbiosBuilder::Add(std::uint8_t type, std::uint16_t handle, const Bytes& formatted,
                                  const std::vector<std::string>& strings) {
    const std::size_t start = _table.size();
    _table.push_back(type);
    _table.push_back(static_cast<std::uint8_t>(4 + formatted.size()));
    _table.push_back(static_cast<std::uint8_t>(handle & 0xFF));
    _table.push_back(static_cast<std::uint8_t>(handle >> 8));
    _table.insert(_table.end(), formatted.begin(), formatted.end());
    for (const auto& text : strings) {
        _table.insert(_table.end(), text.begin(), text.end());
        _table.push_back(0);
    }
    if (strings.empty()) _table.push_back(0);
    _table.push_back(0);
    ++_count;
    _largest = std::max<std::uint16_t>(_largest, static_cast<std::uint16_t>(_table.size() - start));
    return *this;
}

SmbiosBuilder& SmbiosBuilder::AddRaw(const Bytes& bytes) {
    _table.insert(_table.end(), bytes.begin(), bytes.end());
    return *this;
}

SmbiosBuilder::Bytes SmbiosBuilder::Table() const { return _table; }

SmbiosBuilder::Bytes SmbiosBuilder::EntryPoint(std::uint32_t tableAddress,
                                               std::optional<std::uint16_t> tableLength) const {
    Bytes eps(31, 0);
    eps[0] = '_', eps[1] = 'S', eps[2] = 'M', eps[3] = '_';
    eps[5] = 0x1F;
    eps[6] = _major;
    eps[7] = _minor;
    PutWord(eps, 8, _largest, 2);
    eps[0x10] = '_', eps[0x11] = 'D', eps[0x12] = 'M', eps[0x13] = 'I', eps[0x14] = '_';
    PutWord(eps, 0x16, tableLength.value_or(static_cast<std::uint16_t>(_table.size())), 2);
    PutWord(eps, 0x18, tableAddress, 4);
    PutWord(eps, 0x1C, _count, 2);
    eps[0x1E] = static_cast<std::uint8_t>((_major & 0x0F) << 4 | (_minor & 0x0F));
    eps[0x15] = static_cast<std::uint8_t>(0x100 - Sum(eps, 0x10, 15));
    eps[4] = static_cast<std::uint8_t>(0x100 - Sum(eps, 0, 31));
    return eps;
}

SmbiosBuilder::Bytes SmbiosBuilder::Buffer() const {
    Bytes buffer(16, 0);
    buffer[1] = _major;
    buffer[2] = _minor;
    buffer[3] = EntryPoint()[0x1E];
    PutWord(buffer, 4, static_cast<std::uint32_t>(_table.size()), 4);
    buffer.insert(buffer.end(), _table.begin(), _table.end());
    return buffer;
}

std::string SmbiosBuilder::Base64() const {
    const Bytes buffer = Buffer();
    return Base64Encode(std::string(buffer.begin(), buffer.end()));
}

SmbiosBuilder::Bytes SmbiosBuilder::DumpBin() const {
    Bytes dump = EntryPoint(0x20);
    dump.resize(0x20, 0);
    dump.insert(dump.end(), _table.begin(), _table.end());
    return dump;
}

SmbiosBuilder SmbiosBuilder::Typical() {
    SmbiosBuilder builder(2, 7);
    // BIOS: vendor, version, segment, date, ROM size, characteristics, extensions, releases.
    builder.Add(0, 0x0000, {1,    2,    0x00, 0xE8, 3,    0x0F, 0x80, 0x98, 0x8B, 0x3F,
                            0x01, 0x00, 0x00, 0x00, 0x03, 0x0D, 1,    0,    0xFF, 0xFF},
                {"Korvel Firmware", "1.0.4", "01/02/2024"});
    // System: strings 1-4, UUID, wake-up type, SKU, family.
    SmbiosBuilder::Bytes system{1, 2, 3, 4};
    for (std::uint8_t i = 0; i < 16; ++i) system.push_back(static_cast<std::uint8_t>(0x10 + i));
    system.insert(system.end(), {0x06, 5, 6});
    builder.Add(1, 0x0001, system,
                {"Maker Inc.", " Model\tX ", "1.0",
                 "SER\xC3"
                 "123",
                 "SKU-1", "Desktop"});
    // Two memory devices of 8192 MB (2.7 layout, 0x22 bytes).
    for (std::uint16_t handle : {0x0011, 0x0012}) {
        builder.Add(17, handle, {0x10, 0x00, 0xFE, 0xFF, 64, 0, 64, 0, 0x00, 0x20, 0x09, 0x00, 1, 2,    0x1A,
                                 0x80, 0x00, 0x40, 0x06, 3,  4, 5,  6, 0x02, 0,    0,    0,    0, 0x40, 0x06},
                    {handle == 0x0011 ? "DIMM0" : "DIMM1", "BANK 0", "Maker", "0001", "Tag", "PN-1"});
    }
    builder.Add(127, 0x00FF, {});
    return builder;
}

}  // namespace Korvel::Testing
