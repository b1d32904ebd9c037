#include "Base/Common/IdentificationSystem/SmBios/SmBiosUnix.h"

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Platform/Firmware.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <cstring>
#include <span>

namespace Korvel::Common {

namespace {

constexpr std::uint64_t LEGACY_START = 0xE0000;
constexpr std::uint64_t LEGACY_LAST = 0xFFFE0;
constexpr std::uint64_t STEP = 16;
constexpr std::size_t PROBE_LENGTH = 32;

bool StartsWith(const std::vector<std::uint8_t>& bytes, const char* anchor) {
    const std::size_t length = std::strlen(anchor);
    return bytes.size() >= length && std::memcmp(bytes.data(), anchor, length) == 0;
}

}  // namespace

bool checksum(const unsigned char* bytes, std::size_t length) {
    unsigned char sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum = static_cast<unsigned char>(sum + bytes[i]);
    return sum == 0;
}

unsigned char checksum8(const unsigned char* bytes, unsigned char count) {
    unsigned char sum = 0;
    for (unsigned char i = 0; i < count; ++i) sum = static_cast<unsigned char>(sum + bytes[i]);
    return sum;
}

std::optional<std::uint64_t> SmBiosUnix::ParseTableAddress(const std::string& text) {
    const std::size_t prefix = text.find("0x");
    if (prefix == std::string::npos) return std::nullopt;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (std::size_t i = prefix + 2; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) break;
        if (value >> 60) return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(digit);
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
}

std::optional<std::vector<std::uint8_t>> SmBiosUnix::GetSystemFirmwareTable() {
    Platform::IPhysicalMemory& memory = Platform::PhysicalMemory();
    const int descriptor = memory.Open();
    KLOG_INF(boost::format("Opening /dev/mem with result %1%") % descriptor);
    if (descriptor < 0) {
        KLOG_INF("Returning due to fail opening /dev/men");
        return std::nullopt;
    }
    struct Closer {
        Platform::IPhysicalMemory& memory;
        int descriptor;
        ~Closer() { memory.Close(descriptor); }
    } closer{memory, descriptor};

    const bool efi = Platform::FirmwareIsEfi();
    std::uint64_t address = LEGACY_START;
    std::uint64_t last = LEGACY_LAST;
    if (efi) {
        const std::string output = Platform::CommandRunner().RunShell("dmidecode | grep 'Table at'").output;
        if (output.find("0x") == std::string::npos) {
            KLOG_WRN(boost::format("dmidecode does not return hexadecimalvalue on Table at. Response: %1%") % output);
            return std::nullopt;
        }
        const auto start = ParseTableAddress(output);
        if (!start || *start > UINT64_MAX - EFI_SCAN_LENGTH) {
            KLOG_WRN(boost::format("Unable to convert hex value from dmidecode. Response: %1%") % output);
            return std::nullopt;
        }
        address = *start;
        last = address + EFI_SCAN_LENGTH - STEP;
    }

    std::optional<std::vector<std::uint8_t>> result;
    for (; address <= last; address += STEP) {
        const auto probe = memory.Read(descriptor, address, PROBE_LENGTH);
        if (!probe) {
            KLOG_INF("Returning due failed mapping");
            return result;
        }
        if (StartsWith(*probe, "_SM_")) {
            _major = (*probe)[6];
            _minor = (*probe)[7];
            KLOG_INF(boost::format("Retrieved version %1%.%2%") % unsigned(_major) % unsigned(_minor));
            continue;
        }
        if (_major == 0) continue;
        if (!StartsWith(*probe, "_DMI_") || !checksum(probe->data(), 15)) continue;

        const std::uint16_t length = static_cast<std::uint16_t>((*probe)[6] | (*probe)[7] << 8);
        const std::uint32_t tableAddress =
            static_cast<std::uint32_t>((*probe)[8]) | static_cast<std::uint32_t>((*probe)[9]) << 8 |
            static_cast<std::uint32_t>((*probe)[10]) << 16 | static_cast<std::uint32_t>((*probe)[11]) << 24;
        const std::uint8_t revision = (*probe)[14];
        if (revision != 0) {
            _major = revision >> 4;
            _minor = revision & 0x0F;
        }
        if (length == 0) {
            KLOG_INF("Returning due to wrong len");
            return result;
        }
        const auto table = memory.Read(descriptor, tableAddress, length);
        if (!table) {
            KLOG_INF("Returning due to last map failed");
            return result;
        }
        // The buffer is built as from a 2.x entry point carrying these versions and length.
        std::vector<std::uint8_t> entryPoint(SmBios::ENTRY_POINT_SIZE, 0);
        entryPoint[6] = _major;
        entryPoint[7] = _minor;
        entryPoint[22] = static_cast<std::uint8_t>(length & 0xFF);
        entryPoint[23] = static_cast<std::uint8_t>(length >> 8);
        entryPoint[30] = revision;
        result = SmBios::BuildBuffer(entryPoint, *table);
        if (efi) {
            KLOG_INF("Returning due to EFI system");
            return result;
        }
    }
    return result;
}

}  // namespace Korvel::Common
