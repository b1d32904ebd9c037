#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Common {

/// The computer's SMBIOS structure table as one buffer (a 16-byte header, then the table as the
/// firmware stores it), indexed by structure type and handle, with its Base64 form. Filled once by
/// a constructor, then only read (from any thread). Not copyable.
class SmBios {
public:
#pragma pack(push, 1)
    /// The header every structure starts with.
    struct _HEADER {
        std::uint8_t type;
        /// Size of the formatted area, header included.
        std::uint8_t length;
        std::uint16_t handle;
    };
    /// System information (type 1), formatted area as the SMBIOS standard lays it out.
    struct _SYSTEM {
        static constexpr std::uint8_t TYPE = 1;
        _HEADER header;
        std::uint8_t manufacturer;
        std::uint8_t productName;
        std::uint8_t version;
        std::uint8_t serialNumber;
        std::uint8_t uuid[16];
        std::uint8_t wakeUpType;
        std::uint8_t skuNumber;
        std::uint8_t family;
    };
    /// Baseboard information (type 2).
    struct _BASEBOARD {
        static constexpr std::uint8_t TYPE = 2;
        _HEADER header;
        std::uint8_t manufacturer;
        std::uint8_t product;
        std::uint8_t version;
        std::uint8_t serialNumber;
        std::uint8_t assetTag;
        std::uint8_t featureFlags;
        std::uint8_t locationInChassis;
        std::uint16_t chassisHandle;
        std::uint8_t boardType;
        std::uint8_t containedObjectHandles;
    };
    /// System enclosure or chassis (type 3).
    struct _CHASSIS {
        static constexpr std::uint8_t TYPE = 3;
        _HEADER header;
        std::uint8_t manufacturer;
        std::uint8_t type;
        std::uint8_t version;
        std::uint8_t serialNumber;
        std::uint8_t assetTag;
        std::uint8_t bootUpState;
        std::uint8_t powerSupplyState;
        std::uint8_t thermalState;
        std::uint8_t securityStatus;
        std::uint32_t oemDefined;
        std::uint8_t height;
        std::uint8_t powerCords;
        std::uint8_t containedElementCount;
        std::uint8_t containedElementRecordLength;
    };
    /// Processor information (type 4).
    struct _PROCESSOR {
        static constexpr std::uint8_t TYPE = 4;
        _HEADER header;
        std::uint8_t socketDesignation;
        std::uint8_t processorType;
        std::uint8_t processorFamily;
        std::uint8_t processorManufacturer;
        std::uint8_t processorId[8];
        std::uint8_t processorVersion;
        std::uint8_t voltage;
        std::uint16_t externalClock;
        std::uint16_t maxSpeed;
        std::uint16_t currentSpeed;
        std::uint8_t status;
        std::uint8_t processorUpgrade;
        std::uint16_t l1CacheHandle;
        std::uint16_t l2CacheHandle;
        std::uint16_t l3CacheHandle;
        std::uint8_t serialNumber;
        std::uint8_t assetTag;
        std::uint8_t partNumber;
        std::uint8_t coreCount;
        std::uint8_t coreEnabled;
        std::uint8_t threadCount;
        std::uint16_t processorCharacteristics;
        std::uint16_t processorFamily2;
    };
#pragma pack(pop)

    /// One structure of the table. Valid until its SmBios is cleared or destroyed.
    class CStruct {
    public:
        explicit CStruct(_HEADER* header) : _header(header) {}
        /// The structure inside the buffer; its formatted fields follow at their standard offsets.
        /// Only the `length` bytes of the formatted area may be read. The structure may start at
        /// any byte offset: read multi-byte fields by value (a copy or memcpy), never bind a
        /// reference or pointer to them.
        _HEADER* Header() const { return _header; }
        /// String number `index` (from 1): control bytes and bytes from 0x80 up become blanks,
        /// blanks are trimmed; "" for 0 or a number above the count.
        std::string GetString(std::size_t index) const;
        /// The byte at `offset` of the formatted area; none when the area is too short to hold it.
        std::optional<std::uint8_t> FieldByte(std::size_t offset) const {
            if (offset >= _header->length) return std::nullopt;
            return reinterpret_cast<const std::uint8_t*>(_header)[offset];
        }
        /// The `count` bytes from `offset` of the formatted area; none when they do not all lie in it.
        std::optional<std::span<const std::uint8_t>> FieldBytes(std::size_t offset, std::size_t count) const {
            if (offset > _header->length || count > _header->length - offset) return std::nullopt;
            return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(_header) + offset, count);
        }
        /// The string whose number sits in the byte at `offset`; "" when that byte lies outside the
        /// formatted area or names no string.
        std::string StringField(std::size_t offset) const { return GetString(FieldByte(offset).value_or(0)); }
        /// Number of strings of the structure.
        std::size_t CountStrings() const { return _strings.size(); }
        /// Records the next string (used while indexing).
        void AddString(std::string_view text) { _strings.push_back(text); }

    private:
        _HEADER* _header;
        std::vector<std::string_view> _strings;
    };

    /// Size of the buffer's header in front of the table.
    static constexpr std::size_t BUFFER_HEADER_SIZE = 16;
    /// Size of the SMBIOS 2.x entry point.
    static constexpr std::size_t ENTRY_POINT_SIZE = 31;

    /// Reads the table from the firmware; an object without a table is empty and not valid.
    SmBios();
    /// Rebuilds the object from a stored Base64 form; never valid. Throws std::logic_error
    /// "SmBios can not be loaded" when the text is empty; a text that decodes to no bytes gives an
    /// object without structures.
    explicit SmBios(const std::string& base64);
    virtual ~SmBios();
    SmBios(const SmBios&) = delete;
    SmBios& operator=(const SmBios&) = delete;

    /// The buffer for a 2.x entry point and the table bytes; takes at most the entry point's table
    /// length, and never more than `table` holds. Empty when the entry point is shorter than 31 bytes.
    static std::vector<std::uint8_t> BuildBuffer(std::span<const std::uint8_t> entryPoint,
                                                 std::span<const std::uint8_t> table);

    /// Fills the buffer from the firmware and indexes it; valid when a table was found.
    void LoadFromFirmware();
    /// Builds both indexes from the buffer.
    void Map();
    /// Empties buffer and indexes and clears the valid flag (the Base64 text stays).
    void Clear();
    /// Sets the Base64 text from the buffer; throws std::logic_error on an empty buffer.
    void EncodeBinaryData();
    /// Sets the buffer from the Base64 text (up to its first "=" or character outside the
    /// alphabet); throws std::logic_error when the text is empty.
    void DecodeBinaryData();

    /// Empties `out`, then appends the structures of that type in table order.
    void GetStructData(unsigned char type, std::list<CStruct*>& out) const;
    /// The structure with that handle (the last one in the table), or null.
    CStruct* GetStructData(unsigned int handle) const;

    /// major × 256 + minor; 0 without a table.
    virtual std::uint32_t Version() const;
    std::uint8_t MajorVersion() const;
    std::uint8_t MinorVersion() const;
    /// Whether a table was read from the firmware.
    bool IsValid() const { return _valid; }
    /// The whole buffer, header included.
    const std::vector<std::uint8_t>& Buffer() const { return _buffer; }
    /// The Base64 form of the buffer.
    const std::string& Base64() const { return _base64; }

    /// Equal Base64 texts.
    bool operator==(const SmBios& other) const;
    bool operator!=(const SmBios& other) const { return !(*this == other); }

private:
    void ReadFromRegistry();

    std::vector<std::uint8_t> _buffer;
    std::string _base64;
    std::map<std::uint8_t, std::list<CStruct*>> _byType;
    std::map<std::uint32_t, CStruct*> _byHandle;
    std::vector<std::unique_ptr<CStruct>> _records;
    bool _valid = false;
};

/// Writes the Base64 form, nothing else.
std::ostream& operator<<(std::ostream& out, const SmBios& smbios);

}  // namespace Korvel::Common
