// SMBIOS tables as the firmware or a stored Base64 form hands them over.
#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Base64.h"
#include "CORE/IdentificationSystem/HardwareHash/HardwareHasher.h"
#include "CORE/IdentificationSystem/HardwareHash/UuidLoader.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/MemoryInventory.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ProcessorsInventory.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/SetupInventory.h"
#include "Modules/TABULO/CommonInventorySections/BiosSection.h"
#include "Modules/TABULO/CommonInventorySections/BoardSlotsSection.h"

#include "fuzz/FuzzLogging.h"
#include "fuzz/ScriptedCommands.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

using Korvel::Common::SmBios;
using Korvel::CORE::HardwareHash::HardwareHasher;

namespace {

namespace Platform = Korvel::Common::Platform;

/// The bridge report of a machine with a security chip, so the slot reader also looks up the
/// table's TPM device.
constexpr const char* BRIDGE_REPORT =
    "<plist version=\"1.0\"><array><dict><key>_dataType</key><string>SPiBridgeDataType</string>"
    "<key>_items</key><array><dict><key>ibridge_model_name</key><string>Apple T2 Security Chip</string>"
    "</dict></array></dict></array></plist>";

/// Fixed memory statistics and controls, so that no input waits for the kernel's files.
class FixedControls : public Platform::ISystemControls {
public:
    std::optional<std::uint64_t> PageSize() const override { return 16384; }
    std::optional<Platform::MemoryPages> Pages() const override { return Platform::MemoryPages{10, 20}; }
    std::optional<Platform::SwapUsage> Swap() const override { return Platform::SwapUsage{1 << 20, 1 << 19, 1 << 19}; }
    std::optional<std::int64_t> Integer(const std::string&) const override { return 4; }
    std::optional<std::int64_t> Hardware(int) const override { return 65536; }
    std::optional<std::string> Text(const std::string&) const override { return std::string("fuzz"); }
};

/// The first-inventory readers of the table: setup (without the cloud lookup, which would reach
/// the network), memory with its two further loaders, and the processors.
void Collect(const std::shared_ptr<SmBios>& smbios) {
    Korvel::CORE::SetupInventory setup(smbios);
    setup.LoadSystem();
    setup.LoadBaseboard();
    setup.LoadChassis();
    setup.LoadPortConnector();
    Korvel::CORE::MemoryInventory memory(smbios);
    memory.LoadPhysicalMemory();
    memory.LoadDevicesT16_17();
    memory.LoadDeviceT5_T6();
    Korvel::CORE::ProcessorsInventory processors(smbios);
    volatile std::size_t count = processors.GetInfo().size() + memory.Info().devices.size();
    (void)count;
    // The asset inventory's firmware and slot readers: every slot structure, then the chip.
    Korvel::Tabulo::SmBiosInfo bios;
    Korvel::Tabulo::BiosSection(smbios).GetInfo(bios);
    std::list<Korvel::Tabulo::SmbSystemSlotInfo> slots;
    std::list<SmBios::CStruct*> structures;
    smbios->GetStructData(9, structures);
    Korvel::Tabulo::BoardSlotsSection(smbios).GetInfo(slots);
    if (slots.size() != structures.size() + 1) __builtin_trap();
}

/// Reads every indexed structure: its formatted area and all of its strings.
unsigned Walk(const SmBios& smbios) {
    unsigned sum = smbios.Version();
    std::list<SmBios::CStruct*> structures;
    for (unsigned type = 0; type < 256; ++type) {
        smbios.GetStructData(static_cast<unsigned char>(type), structures);
        for (const SmBios::CStruct* structure : structures) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(structure->Header());
            for (std::size_t i = 0; i < structure->Header()->length; ++i) sum += bytes[i];
            for (std::size_t i = 0; i <= structure->CountStrings() + 1; ++i) sum += structure->GetString(i).size();
            if (smbios.GetStructData(structure->Header()->handle) == nullptr) __builtin_trap();
        }
    }
    return sum;
}

void Load(const std::string& buffer) {
    try {
        const auto smbios = std::make_shared<SmBios>(Base64Encode(buffer));
        // The stored form is the buffer itself.
        if (smbios->Buffer().size() != buffer.size()) __builtin_trap();
        volatile unsigned sum = Walk(*smbios);
        (void)sum;
        // The reads of the hardware hash and of the system UUID, over every structure of their types.
        volatile std::size_t read = HardwareHasher::LoadSmBiosSerial<SmBios::_PROCESSOR>(4, *smbios).size() +
                                    HardwareHasher::LoadSmBiosSerial<SmBios::_CHASSIS>(3, *smbios).size() +
                                    HardwareHasher::LoadSmBiosSerial<SmBios::_SYSTEM>(1, *smbios).size() +
                                    HardwareHasher::LoadSmBiosSerial<SmBios::_BASEBOARD>(2, *smbios).size();
        (void)read;
        const std::string uuid = Korvel::CORE::HardwareHash::UuidLoader(smbios).GetUUID();
        if (!uuid.empty() && uuid.size() != 36) __builtin_trap();
        Collect(smbios);
    } catch (const std::logic_error&) {
        // "SmBios can not be loaded" for an empty buffer.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogging();
    static const bool platform = [] {
        Platform::Services services;
        // Every other command prints a cache size, so the processor reader runs its whole road.
        auto commands = std::make_shared<ScriptedCommands>();
        commands->fallback = "65536\n";
        commands->outputs[Korvel::Tabulo::BoardSlotsSection::BRIDGE_COMMAND] = BRIDGE_REPORT;
        services.commandRunner = std::move(commands);
        services.systemControls = std::make_shared<FixedControls>();
        Platform::Replace(std::move(services));
        return true;
    }();
    (void)platform;
    // The input as a whole buffer (16-byte header, then the table) ...
    Load(std::string(reinterpret_cast<const char*>(data), size));
    // ... and as a 2.x entry point followed by the table.
    const std::span<const std::uint8_t> input(data, size);
    if (size >= SmBios::ENTRY_POINT_SIZE) {
        const auto buffer =
            SmBios::BuildBuffer(input.first(SmBios::ENTRY_POINT_SIZE), input.subspan(SmBios::ENTRY_POINT_SIZE));
        if (buffer.size() < SmBios::BUFFER_HEADER_SIZE) __builtin_trap();
        Load(std::string(buffer.begin(), buffer.end()));
    }
    return 0;
}
