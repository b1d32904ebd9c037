#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"

#include "Base/Common/IdentificationSystem/SmBios/SmBiosUnix.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Korvel::Common {

namespace {

constexpr const char* CANNOT_LOAD = "SmBios can not be loaded";

std::uint32_t TableLengthOf(const std::vector<std::uint8_t>& buffer) {
    return static_cast<std::uint32_t>(buffer[4]) | static_cast<std::uint32_t>(buffer[5]) << 8 |
           static_cast<std::uint32_t>(buffer[6]) << 16 | static_cast<std::uint32_t>(buffer[7]) << 24;
}

/// The data value of the first string key equal to `key`, or null.
const Platform::CfValue* DataProperty(const Platform::CfValuePtr& properties, const char* key) {
    if (!properties || properties->kind != Platform::CfValue::Kind::Dictionary) return nullptr;
    for (const auto& [name, value] : properties->dictionary) {
        if (name.kind == Platform::CfValue::Kind::String && name.text == key) {
            return value.kind == Platform::CfValue::Kind::Data ? &value : nullptr;
        }
    }
    return nullptr;
}

std::span<const std::uint8_t> Bytes(const std::string& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

}  // namespace

std::string SmBios::CStruct::GetString(std::size_t index) const {
    if (index == 0 || index > _strings.size()) return {};
    std::string text(_strings[index - 1]);
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80) c = ' ';
    }
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

SmBios::SmBios() {
    Clear();
    LoadFromFirmware();
    if (IsValid()) EncodeBinaryData();
}

SmBios::SmBios(const std::string& base64) {
    Clear();
    _base64 = base64;
    DecodeBinaryData();
    Map();
}

SmBios::~SmBios() { Clear(); }

std::vector<std::uint8_t> SmBios::BuildBuffer(std::span<const std::uint8_t> entryPoint,
                                              std::span<const std::uint8_t> table) {
    if (entryPoint.size() < ENTRY_POINT_SIZE) return {};
    const std::uint16_t length = static_cast<std::uint16_t>(entryPoint[22] | entryPoint[23] << 8);
    std::vector<std::uint8_t> buffer(BUFFER_HEADER_SIZE, 0);
    buffer[1] = entryPoint[6];
    buffer[2] = entryPoint[7];
    buffer[3] = entryPoint[30];
    buffer[4] = static_cast<std::uint8_t>(length & 0xFF);
    buffer[5] = static_cast<std::uint8_t>(length >> 8);
    const std::size_t taken = std::min<std::size_t>(length, table.size());
    buffer.insert(buffer.end(), table.begin(), table.begin() + static_cast<std::ptrdiff_t>(taken));
    return buffer;
}

void SmBios::LoadFromFirmware() {
    _buffer.clear();
    if (Platform::PhysicalMemory().Exists()) {
        KLOG_INF("/dev/mem found, about to get data from firmware table");
        SmBiosUnix reader;
        auto table = reader.GetSystemFirmwareTable();
        if (!table) {
            KLOG_ERR("Can't retrieve SMBIOS data");
            Clear();
        } else {
            _buffer = std::move(*table);
            KLOG_INF(boost::format("SMBIOS buffer size : %d bytes") % _buffer.size());
            Map();
        }
    } else {
        ReadFromRegistry();
    }
    _valid = !_buffer.empty();
}

void SmBios::ReadFromRegistry() {
    Platform::IRegistry& registry = Platform::Registry();
    const Platform::RegistryObject service = registry.MatchingService("AppleSMBIOS");
    if (service == 0) {
        KLOG_WRN("No \"AppleSMBIOS\" IOService in IORegistry");
        _valid = false;
        return;
    }
    const Platform::CfValuePtr properties = registry.Properties(service);
    const Platform::CfValue* entryPoint = DataProperty(properties, "SMBIOS-EPS");
    if (entryPoint && entryPoint->text.size() >= ENTRY_POINT_SIZE) {
        if (const Platform::CfValue* table = DataProperty(properties, "SMBIOS")) {
            _buffer = BuildBuffer(Bytes(entryPoint->text), Bytes(table->text));
            Map();
        }
    }
    registry.Release(service);
}

void SmBios::Map() {
    _byType.clear();
    _byHandle.clear();
    _records.clear();
    if (_buffer.size() < BUFFER_HEADER_SIZE) return;
    const std::size_t end =
        std::min<std::size_t>(_buffer.size(), BUFFER_HEADER_SIZE + static_cast<std::size_t>(TableLengthOf(_buffer)));
    std::size_t position = BUFFER_HEADER_SIZE;
    while (position < end) {
        if (end - position < sizeof(_HEADER)) break;  // header cut by the table end
        // The header sits at any byte offset: its fields are read from a copy, never in place.
        _HEADER header;
        std::memcpy(&header, _buffer.data() + position, sizeof(header));
        if (header.length < sizeof(_HEADER)) {
            // A length below the header makes no progress: the rest of the table is unreadable.
            KLOG_WRN(boost::format("SMBIOS structure at offset %1% has length %2%, table walk ended") %
                     (position - BUFFER_HEADER_SIZE) % unsigned(header.length));
            break;
        }
        if (end - position < header.length) break;  // formatted area cut by the table end
        auto record = std::make_unique<CStruct>(reinterpret_cast<_HEADER*>(_buffer.data() + position));
        std::size_t place = position + header.length;
        bool complete = false;
        if (place < end && _buffer[place] == 0) {
            complete = end - place >= 2;
            place += 2;
        } else {
            while (place < end && _buffer[place] != 0) {
                const std::size_t start = place;
                while (place < end && _buffer[place] != 0) ++place;
                record->AddString(
                    std::string_view(reinterpret_cast<const char*>(_buffer.data() + start), place - start));
                if (place < end) ++place;  // the string's terminator
            }
            complete = place < end;  // the closing zero of the string set
            ++place;
        }
        if (!complete) break;  // string set cut by the table end
        CStruct* indexed = record.get();
        _records.push_back(std::move(record));
        _byHandle[header.handle] = indexed;
        _byType[header.type].push_back(indexed);
        position = place;
    }
}

void SmBios::Clear() {
    _buffer.clear();
    _valid = false;
    _byType.clear();
    _byHandle.clear();
    _records.clear();
}

void SmBios::EncodeBinaryData() {
    if (_buffer.empty()) throw std::logic_error(CANNOT_LOAD);
    _base64 = Base64Encode(std::string(_buffer.begin(), _buffer.end()));
}

void SmBios::DecodeBinaryData() {
    if (_base64.empty()) throw std::logic_error(CANNOT_LOAD);
    // A text that decodes to nothing ("====") gives an empty buffer: a table without structures.
    const std::string bytes = Base64Decode(_base64);
    _buffer.assign(bytes.begin(), bytes.end());
}

void SmBios::GetStructData(unsigned char type, std::list<CStruct*>& out) const {
    out.clear();
    if (const auto found = _byType.find(type); found != _byType.end()) out = found->second;
}

SmBios::CStruct* SmBios::GetStructData(unsigned int handle) const {
    const auto found = _byHandle.find(handle);
    return found == _byHandle.end() ? nullptr : found->second;
}

std::uint32_t SmBios::Version() const { return static_cast<std::uint32_t>(MajorVersion()) * 256 + MinorVersion(); }

std::uint8_t SmBios::MajorVersion() const { return _buffer.size() > 1 ? _buffer[1] : 0; }

std::uint8_t SmBios::MinorVersion() const { return _buffer.size() > 2 ? _buffer[2] : 0; }

bool SmBios::operator==(const SmBios& other) const { return other._base64 == _base64; }

std::ostream& operator<<(std::ostream& out, const SmBios& smbios) { return out << smbios.Base64(); }

}  // namespace Korvel::Common
