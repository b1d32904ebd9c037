#include "CORE/IdentificationSystem/Private/FirstInventory/ProcessorsInventory.h"

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/CollectorRules.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/PlatformExpert.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/SmBiosFields.h"
#include "CORE/IdentificationSystem/Private/SerialLoaderMac.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <iostream>
#include <list>
#include <stdexcept>
#include <utility>

namespace Korvel::CORE {

const std::map<std::uint16_t, std::string> FAMILIES{
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "8086"},
    {0x04, "80286"},
    {0x05, "Intel386(TM) processor"},
    {0x06, "Intel486(TM) processor"},
    {0x07, "8087"},
    {0x08, "80287"},
    {0x09, "80387"},
    {0x0A, "80487"},
    {0x0B, "Intel(R) Pentium(R) processor"},
    {0x0C, "Pentium(R) Pro processor"},
    {0x0D, "Pentium(R) II processor"},
    {0x0E, "Pentium(R) processor with MMX(TM) technology"},
    {0x0F, "Intel(R) Celeron(TM) processor"},
    {0x10, "Pentium(R) II Xeon(TM) processor"},
    {0x11, "Pentium(R) III processor"},
    {0x12, "M1 Family"},
    {0x13, "M2 Family"},
    {0x14, "Intel(R) Celeron(R) M processor"},
    {0x15, "Intel(R) Pentium(R) 4 HT processor"},
    {0x18, "AMD Duron(TM) Processor Family"},
    {0x19, "K5 Family"},
    {0x1A, "K6 Family"},
    {0x1B, "K6-2"},
    {0x1C, "K6-3"},
    {0x1D, "AMD Athlon(TM) Processor Family"},
    {0x1E, "AMD29000 Family"},
    {0x1F, "K6-2+"},
    {0x20, "Power PC Family"},
    {0x21, "Power PC 601"},
    {0x22, "Power PC 603"},
    {0x23, "Power PC 603+"},
    {0x24, "Power PC 604"},
    {0x25, "Power PC 620"},
    {0x26, "Power PC x704"},
    {0x27, "Power PC 750"},
    {0x28, "Intel(R) Core(TM) Duo processor"},
    {0x29, "Intel(R) Core(TM) Duo mobile processor"},
    {0x2A, "Intel(R) Core(TM) Solo mobile processor"},
    {0x2B, "Intel(R) Atom(TM) processor"},
    {0x2C, "Intel(R) Core(TM) M processor"},
    {0x2D, "Intel(R) Core(TM) m3 processor"},
    {0x2E, "Intel(R) Core(TM) m5 processor"},
    {0x2F, "Intel(R) Core(TM) m7 processor"},
    {0x30, "Alpha Family"},
    {0x31, "Alpha 21064"},
    {0x32, "Alpha 21066"},
    {0x33, "Alpha 21164"},
    {0x34, "Alpha 21164PC"},
    {0x35, "Alpha 21164a"},
    {0x36, "Alpha 21264"},
    {0x37, "Alpha 21364"},
    {0x38, "AMD Turion(TM) II Ultra Dual-Core Mobile M Processor Family"},
    {0x39, "AMD Turion(TM) II Dual-Core Mobile M Processor Family"},
    {0x3A, "AMD Athlon(TM) II Dual-Core M Processor Family"},
    {0x3B, "AMD Opteron(TM) 6100 Series Processor"},
    {0x3C, "AMD Opteron(TM) 4100 Series Processor"},
    {0x3D, "AMD Opteron(TM) 6200 Series Processor"},
    {0x3E, "AMD Opteron(TM) 4200 Series Processor"},
    {0x3F, "AMD FX(TM) Series Processor"},
    {0x40, "MIPS Family"},
    {0x41, "MIPS R4000"},
    {0x42, "MIPS R4200"},
    {0x43, "MIPS R4400"},
    {0x44, "MIPS R4600"},
    {0x45, "MIPS R10000"},
    {0x46, "AMD C-Series Processor"},
    {0x47, "AMD E-Series Processor"},
    {0x48, "AMD A-Series Processor"},
    {0x49, "AMD G-Series Processor"},
    {0x4A, "AMD Z-Series Processor"},
    {0x4B, "AMD R-Series Processor"},
    {0x4C, "AMD Opteron(TM) 4300 Series Processor"},
    {0x4D, "AMD Opteron(TM) 6300 Series Processor"},
    {0x4E, "AMD Opteron(TM) 3300 Series Processor"},
    {0x4F, "AMD FirePro(TM) Series Processor"},
    {0x50, "SPARC Family"},
    {0x51, "SuperSPARC"},
    {0x52, "microSPARC II"},
    {0x53, "microSPARC IIep"},
    {0x54, "UltraSPARC"},
    {0x55, "UltraSPARC II"},
    {0x56, "UltraSPARC Iii"},
    {0x57, "UltraSPARC III"},
    {0x58, "UltraSPARC IIIi"},
    {0x60, "68040 Family"},
    {0x61, "68xxx"},
    {0x62, "68000"},
    {0x63, "68010"},
    {0x64, "68020"},
    {0x65, "68030"},
    {0x66, "AMD Athlon(TM) X4 Quad-Core Processor Family"},
    {0x67, "AMD Opteron(TM) X1000 Series Processor"},
    {0x68, "AMD Opteron(TM) X2000 Series APU"},
    {0x69, "AMD Opteron(TM) A-Series Processor"},
    {0x6A, "AMD Opteron(TM) X3000 Series APU"},
    {0x6B, "AMD Zen Processor Family"},
    {0x70, "Hobbit Family"},
    {0x78, "Crusoe(TM) TM5000 Family"},
    {0x79, "Crusoe(TM) TM3000 Family"},
    {0x7A, "Efficeon(TM) TM8000 Family"},
    {0x80, "Weitek"},
    {0x82, "Itanium(TM) processor"},
    {0x83, "AMD Athlon(TM) 64 Processor Family"},
    {0x84, "AMD Opteron(TM) Processor Family"},
    {0x85, "AMD Sempron(TM) Processor Family"},
    {0x86, "AMD Turion(TM) 64 Mobile Technology"},
    {0x87, "Dual-Core AMD Opteron(TM) Processor Family"},
    {0x88, "AMD Athlon(TM) 64 X2 Dual-Core Processor Family"},
    {0x89, "AMD Turion(TM) 64 X2 Mobile Technology"},
    {0x8A, "Quad-Core AMD Opteron(TM) Processor Family"},
    {0x8B, "Third-Generation AMD Opteron(TM) Processor Family"},
    {0x8C, "AMD Phenom(TM) FX Quad-Core Processor Family"},
    {0x8D, "AMD Phenom(TM) X4 Quad-Core Processor Family"},
    {0x8E, "AMD Phenom(TM) X2 Dual-Core Processor Family"},
    {0x8F, "AMD Athlon(TM) X2 Dual-Core Processor Family"},
    {0x90, "PA-RISC Family"},
    {0x91, "PA-RISC 8500"},
    {0x92, "PA-RISC 8000"},
    {0x93, "PA-RISC 7300LC"},
    {0x94, "PA-RISC 7200"},
    {0x95, "PA-RISC 7100LC"},
    {0x96, "PA-RISC 7100"},
    {0xA0, "V30 Family"},
    {0xA1, "Quad-Core Intel(R) Xeon(R) processor 3200 Series"},
    {0xA2, "Dual-Core Intel(R) Xeon(R) processor 3000 Series"},
    {0xA3, "Quad-Core Intel(R) Xeon(R) processor 5300 Series"},
    {0xA4, "Dual-Core Intel(R) Xeon(R) processor 5100 Series"},
    {0xA5, "Dual-Core Intel(R) Xeon(R) processor 5000 Series"},
    {0xA6, "Dual-Core Intel(R) Xeon(R) processor LV"},
    {0xA7, "Dual-Core Intel(R) Xeon(R) processor ULV"},
    {0xA8, "Dual-Core Intel(R) Xeon(R) processor 7100 Series"},
    {0xA9, "Quad-Core Intel(R) Xeon(R) processor 5400 Series"},
    {0xAA, "Quad-Core Intel(R) Xeon(R) processor"},
    {0xAB, "Dual-Core Intel(R) Xeon(R) processor 5200 Series"},
    {0xAC, "Dual-Core Intel(R) Xeon(R) processor 7200 Series"},
    {0xAD, "Quad-Core Intel(R) Xeon(R) processor 7300 Series"},
    {0xAE, "Quad-Core Intel(R) Xeon(R) processor 7400 Series"},
    {0xAF, "Multi-Core Intel(R) Xeon(R) processor 7400 Series"},
    {0xB0, "Pentium(R) III Xeon(TM) processor"},
    {0xB1, "Pentium(R) III Processor with Intel(R) SpeedStep(TM) Technology"},
    {0xB2, "Pentium(R) 4 Processor"},
    {0xB3, "Intel(R) Xeon(TM) procesor"},
    {0xB4, "AS400 Family"},
    {0xB5, "Intel(R) Xeon(TM) processor MP"},
    {0xB6, "AMD Athlon(TM) XP Processor Family"},
    {0xB7, "AMD Athlon(TM) MP Processor Family"},
    {0xB8, "Intel(R) Itanium(R) 2 processor"},
    {0xB9, "Intel(R) Pentium(R) M processor"},
    {0xBA, "Intel(R) Celeron(R) D processor"},
    {0xBB, "Intel(R) Pentium(R) D processor"},
    {0xBC, "Intel(R) Pentium(R) Processor Extreme Edition"},
    {0xBD, "Intel(R) Core(TM) Solo Processor"},
    {0xBE, "Intel Core 2 processors"},
    {0xBF, "Intel(R) Core(TM) 2 Duo Processor"},
    {0xC0, "Intel(R) Core(TM)2 Solo processor"},
    {0xC1, "Intel(R) Core(TM)2 Extreme processor"},
    {0xC2, "Intel(R) Core(TM)2 Quad processor"},
    {0xC3, "Intel(R) Core(TM)2 Extreme mobile processor"},
    {0xC4, "Intel(R) Core(TM)2 Duo mobile processor"},
    {0xC5, "Intel(R) Core(TM)2 Solo mobile processor"},
    {0xC6, "Intel(R) Core(TM) i7 processor"},
    {0xC7, "Dual-Core Intel(R) Celeron(R) processor"},
    {0xC8, "IBM390 Family"},
    {0xC9, "G4"},
    {0xCA, "G5"},
    {0xCB, "ESA/390 G6"},
    {0xCC, "z/Architectur base"},
    {0xCD, "Intel(R) Core(TM) i5 processor"},
    {0xCE, "Intel(R) Core(TM) i3 processor"},
    {0xCF, "Intel(R) Core(TM) i9 processor"},
    {0xD2, "VIA C7(TM)-M Processor Family"},
    {0xD3, "VIA C7(TM)-D Processor Family"},
    {0xD4, "VIA C7(TM) Processor Family"},
    {0xD5, "VIA Eden(TM) Processor Family"},
    {0xD6, "Multi-Core Intel(R) Xeon(R) processor"},
    {0xD7, "Dual-Core Intel(R) Xeon(R) processor 3xxx Series"},
    {0xD8, "Quad-Core Intel(R) Xeon(R) processor 3xxx Series"},
    {0xD9, "VIA Nano(TM) Processor Family"},
    {0xDA, "Dual-Core Intel(R) Xeon(R) processor 5xxx Series"},
    {0xDB, "Quad-Core Intel(R) Xeon(R) processor 5xxx Series"},
    {0xDD, "Dual-Core Intel(R) Xeon(R) processor 7xxx Series"},
    {0xDE, "Quad-Core Intel(R) Xeon(R) processor 7xxx Series"},
    {0xDF, "Multi-Core Intel(R) Xeon(R) processor 7xxx Series"},
    {0xE0, "Multi-Core Intel(R) Xeon(R) processor 3400 Series"},
    {0xE4, "AMD Opteron(TM) 3000 Series Processor"},
    {0xE5, "AMD Sempron(TM) II Processor"},
    {0xE6, "Embedded AMD Opteron(TM) Quad-Core Processor Family"},
    {0xE7, "AMD Phenom(TM) Triple-Core Processor Family"},
    {0xE8, "AMD Turion(TM) Ultra Dual-Core Mobile Processor Family"},
    {0xE9, "AMD Turion(TM) Dual-Core Mobile Processor Family"},
    {0xEA, "AMD Athlon(TM) Dual-Core Processor Family"},
    {0xEB, "AMD Sempron(TM) SI Processor Family"},
    {0xEC, "AMD Phenom(TM) II Processor Family"},
    {0xED, "AMD Athlon(TM) II Processor Family"},
    {0xEE, "Six-Core AMD Opteron(TM) Processor Family"},
    {0xEF, "AMD Sempron(TM) M Processor Family"},
    {0xFA, "i860"},
    {0xFB, "i960"},
    {0xFE, "Indicator to obtain the processor family from the Processor Family 2 field"},
    {0x100, "ARMv7"},
    {0x101, "ARMv8"},
    {0x104, "SH-3"},
    {0x105, "SH-4"},
    {0x118, "ARM"},
    {0x119, "StrongARM"},
    {0x12C, "6x86"},
    {0x12D, "MediaGX"},
    {0x12E, "MII"},
    {0x140, "WinChip"},
    {0x15E, "DSP"},
    {0x1F4, "Video Processor"},
};

namespace {

using Common::SmBios;
namespace Platform = Common::Platform;

constexpr std::array<const char*, 0x3C> UPGRADES{"Other",
                                                 "Unknown",
                                                 "Daughter Board",
                                                 "ZIF Socket",
                                                 "Replaceable Piggy Back",
                                                 "None",
                                                 "LIF Socket",
                                                 "Slot 1",
                                                 "Slot 2",
                                                 "370-pin socket",
                                                 "Slot A",
                                                 "Slot M",
                                                 "Socket 423",
                                                 "Socket A (Socket 462)",
                                                 "Socket 478",
                                                 "Socket 754",
                                                 "Socket 940",
                                                 "Socket 939",
                                                 "Socket mPGA604",
                                                 "Socket LGA771",
                                                 "Socket LGA775",
                                                 "Socket S1",
                                                 "Socket AM2",
                                                 "Socket F (1207)",
                                                 "Socket LGA1366",
                                                 "Socket G34",
                                                 "Socket AM3",
                                                 "Socket C32",
                                                 "Socket LGA1156",
                                                 "Socket LGA1567",
                                                 "Socket PGA988A",
                                                 "Socket BGA1288",
                                                 "Socket rPGA988B",
                                                 "Socket BGA1023",
                                                 "Socket BGA1224",
                                                 "Socket BGA1155",
                                                 "Socket LGA1356",
                                                 "Socket LGA2011",
                                                 "Socket FS1",
                                                 "Socket FS2",
                                                 "Socket FM1",
                                                 "Socket FM2",
                                                 "Socket LGA2011-3",
                                                 "Socket LGA1356-3",
                                                 "Socket LGA1150",
                                                 "Socket BGA1168",
                                                 "Socket BGA1234",
                                                 "Socket BGA1364",
                                                 "Socket AM4",
                                                 "Socket LGA1151",
                                                 "Socket BGA1356",
                                                 "Socket BGA1440",
                                                 "Socket BGA1515",
                                                 "Socket LGA3647-1",
                                                 "Socket SP3",
                                                 "Socket SP3r2",
                                                 "Socket LGA2066",
                                                 "Socket BGA1392",
                                                 "Socket BGA1510",
                                                 "Socket BGA1528"};

constexpr std::pair<unsigned, const char*> CHARACTERISTICS[] = {
    {2, "64-bit Capable"},          {3, "Multi-Core"},
    {4, "Hardware Thread"},         {5, "Execute Protection"},
    {6, "Enhanced Virtualization"}, {7, "Power/Performance Control"}};

/// The hardware controls of the caches, in the order they are listed.
constexpr std::pair<int, const char*> CACHE_CONTROLS[] = {
    {Platform::ISystemControls::HW_L1_DATA_CACHE, "L1 Data cache"},
    {Platform::ISystemControls::HW_L1_INSTRUCTION_CACHE, "L1 Instruction cache"},
    {Platform::ISystemControls::HW_L2_CACHE, "L2 Cache"},
    {Platform::ISystemControls::HW_L3_CACHE, "L3 Cache"}};

}  // namespace

ProcessorsInventory::ProcessorsInventory(std::weak_ptr<Common::SmBios> smbios) : _smbios(std::move(smbios)) {}

std::shared_ptr<Common::SmBios> ProcessorsInventory::Table() const { return std::shared_ptr<Common::SmBios>(_smbios); }

std::vector<Common::ProcessorInfo> ProcessorsInventory::GetInfo() {
    try {
        const auto smbios = Table();
        const std::uint32_t version = smbios->Version();
        std::list<SmBios::CStruct*> structures;
        smbios->GetStructData(SmBios::_PROCESSOR::TYPE, structures);
        for (const auto* structure : structures) {
            const auto& s = *structure;
            Common::ProcessorInfo processor;
            processor.index = SmBiosFieldOrZero<std::uint16_t>(s, 0x02);
            const std::int64_t maxSpeed = SmBiosFieldOrZero<std::uint16_t>(s, 0x14);
            processor.frequency = maxSpeed * 1000000;
            processor.manufacturer = s.StringField(0x07);
            processor.speed = std::int64_t{SmBiosFieldOrZero<std::uint16_t>(s, 0x16)} * 1000000;
            if (processor.speed < 1) processor.speed = maxSpeed * 1000000;
            processor.model = s.StringField(0x10);
            processor.socket = WxStringFromStdString(s.StringField(0x04));
            processor.upgrade = ProcessorUpgrade(SmBiosFieldOrZero<std::uint8_t>(s, 0x19));
            if (version >= 0x0203) processor.serial = WxStringFromStdString(s.StringField(0x20));
            const std::uint8_t family = SmBiosFieldOrZero<std::uint8_t>(s, 0x06);
            processor.family = family == 0xFE && version >= 0x0206
                                   ? ProcessorFamily(SmBiosFieldOrZero<std::uint16_t>(s, 0x28))
                                   : ProcessorFamily(family);
            if (version >= 0x0205) {
                LoadCharacteristics(processor, SmBiosFieldOrZero<std::uint16_t>(s, 0x26));
                const std::uint8_t cores = SmBiosFieldOrZero<std::uint8_t>(s, 0x23);
                processor.coreCount = cores == 0xFF && version >= 0x0300
                                          ? static_cast<std::int16_t>(SmBiosFieldOrZero<std::uint16_t>(s, 0x2A))
                                          : static_cast<std::int16_t>(cores);
                processor.logicalProcessors = static_cast<std::int8_t>(SmBiosFieldOrZero<std::uint8_t>(s, 0x25));
            } else {
                processor.logicalProcessors = static_cast<std::int8_t>(Platform::HostFacts().HardwareThreads() & 0xFF);
                processor.coreCount = static_cast<std::int16_t>(GetPhysicalCpu());
            }
            if (processor.model.empty()) processor.model = processor.family;
            const std::uint8_t status = SmBiosFieldOrZero<std::uint8_t>(s, 0x18);
            processor.populated = (status & 0x40) != 0;
            processor.state = static_cast<std::int16_t>(status & 0x07);
            // A cache handle outside a short structure names no cache.
            for (const std::size_t offset : {0x1A, 0x1C, 0x1E})
                if (const auto handle = SmBiosField<std::uint16_t>(s, offset)) LoadCache(processor, *handle);
            _processors.push_back(std::move(processor));
        }
    } catch (const std::exception& error) {
        KLOG_ERR(std::string(PROCESSORS_ERROR) + ": " + error.what());
    }
    return _processors;
}

std::uint16_t ProcessorsInventory::GetPhysicalCpu() const {
    const auto count = Platform::SystemControls().Integer("hw.physicalcpu");
    return count ? static_cast<std::uint16_t>(*count & 0xFFFF) : 0;
}

void ProcessorsInventory::LoadCharacteristics(Common::ProcessorInfo& processor, std::uint16_t flags) const {
    for (const auto& [bit, name] : CHARACTERISTICS)
        if ((flags & (1u << bit)) != 0) processor.features.emplace_back(name);
}

void ProcessorsInventory::LoadCache(Common::ProcessorInfo& processor, std::uint16_t handle) const {
    // 0xFFFF names no cache (and is the end-of-table structure's handle).
    if (handle == NO_CACHE) return;
    const auto smbios = Table();
    const auto* structure = smbios->GetStructData(static_cast<unsigned>(handle));
    if (structure == nullptr) return;
    const std::uint16_t configuration = SmBiosFieldOrZero<std::uint16_t>(*structure, 0x05);
    Common::CSmbCacheInfo cache;
    cache.enabled = (configuration & 0x80) != 0;
    cache.level = static_cast<std::int8_t>((configuration & 0x07) + 1);
    cache.location = CacheLocation(static_cast<std::uint8_t>((configuration >> 5) & 0x03));
    cache.name = structure->StringField(0x04);
    cache.size = getCacheSize(static_cast<std::uint8_t>(cache.level));
    processor.cache.push_back(std::move(cache));
}

std::string ProcessorsInventory::CacheLocation(std::uint8_t code) const {
    static constexpr const char* LOCATIONS[] = {"Internal", "External", "Reserved", "Unknown"};
    return code < 4 ? LOCATIONS[code] : "Invalid";
}

std::string ProcessorsInventory::ProcessorFamily(std::uint16_t code) const {
    const auto found = FAMILIES.find(code);
    return found == FAMILIES.end() ? "Invalid" : found->second;
}

std::string ProcessorsInventory::ProcessorUpgrade(std::uint8_t code) const {
    if (code < 1 || code > UPGRADES.size()) return "Invalid";
    return UPGRADES[code - 1];
}

std::string ProcessorsInventory::CacheSizeCommand(unsigned level) {
    return "sysctl -a | grep -i hw.l" + std::to_string(level) + "| awk -F': ' '{print $2}' | uniq";
}

std::int32_t ProcessorsInventory::getCacheSize(std::uint8_t level) {
    const std::string output = Common::CommandRunner::ExecCommand(CacheSizeCommand(level));
    std::int32_t size = 0;
    const auto [end, error] = std::from_chars(output.data(), output.data() + output.size(), size);
    // A level the system controls know nothing of (a fourth-level cache) costs only its size: the
    // processor and the ones after it are still listed.
    if (error != std::errc() || end == output.data()) return 0;
    return size;
}

AlternativeProcessorsInventory::AlternativeProcessorsInventory(std::unique_ptr<Common::ICommandLineWrapper> system)
    : _system(RequireAccess(std::move(system), SYSTEM_IS_NULL)) {}

std::vector<Common::ProcessorInfo> AlternativeProcessorsInventory::GetInfo() {
    auto& controls = Platform::SystemControls();
    Common::ProcessorInfo processor;
    processor.manufacturer = PlatformExpertProperty("manufacturer");
    const std::string brand = controls.Text("machdep.cpu.brand_string").value_or("");
    processor.model = processor.family = brand.substr(0, brand.find('\0'));
    processor.serial = WxStringFromStdString(SerialLoaderMac().GetProcessorSerial());
    processor.populated = true;
    processor.state = 1;
    processor.features.push_back(WxStringFromStdString(Common::CommandRunner::ExecCommand(ARCHITECTURE_COMMAND)));

    // One 4-byte value serves both reads: a failing thread count leaves the core count in it.
    std::uint32_t count = static_cast<std::uint32_t>(controls.Integer("hw.physicalcpu").value_or(0));
    processor.coreCount = static_cast<std::int16_t>(count & 0xFFFF);
    if (const auto threads = controls.Integer("machdep.cpu.thread_count")) count = static_cast<std::uint32_t>(*threads);
    processor.logicalProcessors = static_cast<std::int8_t>(count & 0xFF);
    std::cout << "thread: " << count << std::endl;
    processor.socket = SOCKET;

    int position = 0;
    for (const auto& [number, name] : CACHE_CONTROLS) {
        const auto size = controls.Hardware(number);
        if (!size) {
            std::cout << "No cache " << name << std::endl;
        } else {
            Common::CSmbCacheInfo cache;
            cache.name = name;
            cache.location = "Internal";
            cache.level = static_cast<std::int8_t>(std::max(position, 1));
            cache.size = static_cast<std::uint32_t>(*size);
            cache.enabled = true;
            std::cout << name << ". Level " << static_cast<int>(cache.level) << " => " << cache.size << "B"
                      << std::endl;
            processor.cache.push_back(std::move(cache));
        }
        ++position;
    }

    if (const auto frequency = controls.Integer("hw.cpufrequency"); frequency && *frequency > 0) {
        processor.speed = *frequency;
    } else {
        processor.speed = 0;
        KLOG_ERR("Error getting processor frequency");
    }
    _processors.push_back(std::move(processor));
    return _processors;
}

}  // namespace Korvel::CORE
