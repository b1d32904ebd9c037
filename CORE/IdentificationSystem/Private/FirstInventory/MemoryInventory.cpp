#include "CORE/IdentificationSystem/Private/FirstInventory/MemoryInventory.h"

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Base64Coder.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "Base/Common/Util/WxStringFunctions.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/CollectorRules.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/SmBiosFields.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ToolPropertyList.h"

#include <boost/algorithm/string/trim.hpp>

#include <array>
#include <iostream>
#include <list>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Korvel::CORE {

namespace {

using Common::SmBios;
namespace Platform = Common::Platform;

constexpr const char* MEMORY_ERROR = "Error getting Memory Info";
constexpr std::int64_t MIB = 1048576;

constexpr std::array<const char*, 17> FORM_FACTORS{
    "Other",        "Unknown", "SIMM",   "SIP",   "Chip",    "DIP", "ZIP", "Proprietary Card", "DIMM", "TSOP",
    "Row of chips", "RIMM",    "SODIMM", "SRIMM", "FB-DIMM", "Die", "CAMM"};

const std::map<std::uint8_t, const char*>& MemoryTypes() {
    static const std::map<std::uint8_t, const char*> types{{1, "Other"},
                                                           {2, "Unknown"},
                                                           {3, "DRAM"},
                                                           {4, "EDRAM"},
                                                           {5, "VRAM"},
                                                           {6, "SRAM"},
                                                           {7, "RAM"},
                                                           {8, "ROM"},
                                                           {9, "FLASH"},
                                                           {10, "EEPROM"},
                                                           {11, "FEPROM"},
                                                           {12, "EPROM"},
                                                           {13, "CDRAM"},
                                                           {14, "3DRAM"},
                                                           {15, "SDRAM"},
                                                           {16, "SGRAM"},
                                                           {17, "RDRAM"},
                                                           {18, "DDR"},
                                                           {19, "DDR2"},
                                                           {20, "DDR2 FB-DIMM"},
                                                           {24, "DDR3"},
                                                           {25, "FBD2"},
                                                           {26, "DDR4"},
                                                           {27, "LPDDR"},
                                                           {28, "LPDDR2"},
                                                           {29, "LPDDR3"},
                                                           {30, "LPDDR4"},
                                                           {31, "Logical non - volatile device"},
                                                           {32, "HBM ( High Bandwidth Memory )"},
                                                           {33, "HBM2 ( High Bandwidth Memory Generation 2 )"},
                                                           {34, "DDR5"},
                                                           {35, "LPDDR5"},
                                                           {36, "HBM3 ( High Bandwidth Memory Generation 3 )"}};
    return types;
}

const std::map<std::string, std::string>& RamManufacturers() {
    static const std::map<std::string, std::string> names{
        {"0x014F", "Transcend Information"},     {"0x2C00", "Micron Technology, Inc."},
        {"0x802C", "Micron Technology, Inc."},   {"0x80AD", "Hynix Semiconductor Inc."},
        {"0x80CE", "Samsung Electronics, Inc."}, {"0xAD00", "Hynix Semiconductor Inc."},
        {"0xCE00", "Samsung Electronics, Inc."}, {"0x02FE", "Elpida Memory, Inc."},
        {"0x5105", "Qimonda AG i. In."},         {"0x8551", "Qimonda AG i. In."}};
    return names;
}

std::list<SmBios::CStruct*> Structures(const SmBios& smbios, unsigned char type) {
    std::list<SmBios::CStruct*> structures;
    smbios.GetStructData(type, structures);
    return structures;
}

/// The texts of a Base64 data node, or none when the node is missing.
std::vector<std::string> DecodedTexts(boost::property_tree::ptree* tree, const char* key) {
    if (tree == nullptr) return {};
    const auto node = Common::MacXMLToJSONParser::SearchNode(*tree, key);
    if (!node) return {};
    return Common::Base64Coder::DecodeStringBytes(node->data());
}

std::uint64_t DecodedNumber(boost::property_tree::ptree* tree, const char* key) {
    if (tree == nullptr) return 0;
    const auto node = Common::MacXMLToJSONParser::SearchNode(*tree, key);
    if (!node) return 0;
    return static_cast<std::uint64_t>(Common::Base64Coder::DecodeInteger(node->data()));
}

/// Entry i of a list when its trimmed text is not empty, else the first entry ("" for an empty list).
wxString EntryOrFirst(const std::vector<std::string>& list, std::size_t i) {
    if (i < list.size() && !boost::algorithm::trim_copy(list[i]).empty()) return WxStringFromStdString(list[i]);
    return list.empty() ? wxString() : WxStringFromStdString(list.front());
}

}  // namespace

MemoryInventory::MemoryInventory(std::weak_ptr<Common::SmBios> smbios) : _smbios(std::move(smbios)) {}

std::shared_ptr<Common::SmBios> MemoryInventory::Table() const { return std::shared_ptr<Common::SmBios>(_smbios); }

Common::MemoryInfo MemoryInventory::GetInfo() {
    try {
        LoadSystemMemory();
        LoadPhysicalMemory();
    } catch (const std::exception& error) {
        KLOG_ERR(std::string(MEMORY_ERROR) + ": " + error.what());
    }
    return _info;
}

void MemoryInventory::LoadSystemMemory() { KLOG_DBG("LoadSystemMemory Not implemented"); }

void MemoryInventory::LoadPhysicalMemory() {
    const auto smbios = Table();
    _info.maxRam = 0;
    _info.freePhysicalMemory = 1;
    _info.vrMemorySize = 1;
    _info.freeVrMemory = 1;
    for (const auto* array : Structures(*smbios, 16)) {
        if (SmBiosFieldOrZero<std::uint8_t>(*array, 0x05) != 3) continue;
        LoadDevicesT17(SmBiosFieldOrZero<std::uint16_t>(*array, 0x02));
        _info.slotCount = static_cast<std::int16_t>(SmBiosFieldOrZero<std::uint16_t>(*array, 0x0D));
    }
    GetPhysicalRamFree(_info);
    const auto swap = GetxswUsage();
    _info.vrMemorySize = swap.total;
    _info.freeVrMemory = swap.available;
    _info.maxRam = static_cast<std::uint64_t>(_info.physicalMemorySize) + _info.vrMemorySize;
}

bool MemoryInventory::LoadDevicesT17(std::uint16_t arrayHandle) {
    const auto smbios = Table();
    const std::uint32_t version = smbios->Version();
    bool any = false;
    for (const auto* device : Structures(*smbios, 17)) {
        if (SmBiosField<std::uint16_t>(*device, 0x04) != arrayHandle) continue;
        any = true;
        Common::SmbMemoryDeviceInfo info;
        info.formFactor = GetFormFactorT17(SmBiosFieldOrZero<std::uint8_t>(*device, 0x0E));
        const std::uint16_t size = SmBiosFieldOrZero<std::uint16_t>(*device, 0x0C);
        if (size == 0x7FFF && version >= 0x0207)
            info.size = static_cast<std::int64_t>(SmBiosFieldOrZero<std::uint32_t>(*device, 0x1C)) * MIB;
        else if ((size & 0x8000) != 0)
            info.size = static_cast<std::int64_t>(size & 0x7FFF) * 1024;
        else
            info.size = static_cast<std::int64_t>(size) * MIB;
        info.type = GetMemoryTypeT17(SmBiosFieldOrZero<std::uint8_t>(*device, 0x12));
        info.name = WxStringFromStdString(device->StringField(0x10));
        info.handler = ConvertHex(SmBiosFieldOrZero<std::uint16_t>(*device, 0x02));
        info.bank = WxStringFromStdString(device->StringField(0x11));
        if (version >= 0x0203) {
            info.speed = SmBiosFieldOrZero<std::uint16_t>(*device, 0x15);
            info.serial = WxStringFromStdString(device->StringField(0x18));
            info.manufacturer = GetRamManufacturer(WxStringFromStdString(device->StringField(0x17)));
            info.model = WxStringFromStdString(device->StringField(0x1A));
        }
        _info.physicalMemorySize += info.size;
        _info.devices.push_back(std::move(info));
    }
    return any;
}

bool MemoryInventory::LoadDevicesT16_17() {
    const auto smbios = Table();
    _info.maxRam = 0;
    bool visited = false;
    for (const auto* array : Structures(*smbios, 16)) {
        if (_info.maxRam != 0) break;
        visited = true;
        if (SmBiosFieldOrZero<std::uint8_t>(*array, 0x05) != 3) continue;
        const std::uint32_t capacity = SmBiosFieldOrZero<std::uint32_t>(*array, 0x07);
        if (capacity == 0x80000000u)
            _info.maxRam = smbios->Version() >= 0x0207 ? SmBiosFieldOrZero<std::uint64_t>(*array, 0x0F)
                                                       : std::uint64_t{0x80000000u} * 1024;
        else
            _info.maxRam = std::uint64_t{capacity} * 1024;
        _info.slotCount = static_cast<std::int16_t>(SmBiosFieldOrZero<std::uint16_t>(*array, 0x0D));
        LoadDevicesT17(SmBiosFieldOrZero<std::uint16_t>(*array, 0x02));
    }
    return visited;
}

bool MemoryInventory::LoadDeviceT5_T6() {
    const auto smbios = Table();
    std::uint64_t maxRam = 0;
    for (const auto* controller : Structures(*smbios, 5)) {
        const unsigned exponent = SmBiosFieldOrZero<std::uint8_t>(*controller, 0x08) & 0x3F;
        maxRam += (std::uint64_t{1} << exponent) * MIB * SmBiosFieldOrZero<std::uint8_t>(*controller, 0x0E);
    }
    _info.maxRam = maxRam;
    _info.devices.clear();
    bool visited = false;
    for (const auto* module : Structures(*smbios, 6)) {
        visited = true;
        const std::uint8_t installed = SmBiosFieldOrZero<std::uint8_t>(*module, 0x09);
        if (installed >= 0x7D && installed <= 0x7F) continue;
        Common::SmbMemoryDeviceInfo info;
        info.bank = ConvertHex(SmBiosFieldOrZero<std::uint8_t>(*module, 0x05));
        info.type = GetMemoryTypeT6(SmBiosFieldOrZero<std::uint16_t>(*module, 0x07)) +
                    ((installed & 0x80) != 0 ? "DOUBLE BANK" : "SINGLE BANK");
        info.speed = SmBiosFieldOrZero<std::uint8_t>(*module, 0x06);
        info.handler = ConvertHex(SmBiosFieldOrZero<std::uint16_t>(*module, 0x02));
        info.size = static_cast<std::int64_t>((std::uint64_t{1} << (installed & 0x3F)) * MIB);
        _info.devices.push_back(std::move(info));
    }
    _info.slotCount = static_cast<std::int16_t>(_info.devices.size());
    return visited;
}

wxString MemoryInventory::GetRamManufacturer(const wxString& code) const {
    const auto found = RamManufacturers().find(ToUtf8(code));
    return found == RamManufacturers().end() ? code : WxStringFromStdString(found->second);
}

std::string MemoryInventory::ConvertHex(std::uint16_t value) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), DIGITS[value & 0xF]);
        value = static_cast<std::uint16_t>(value >> 4);
    } while (value != 0);
    return text;
}

std::string MemoryInventory::GetMemoryTypeT6(std::uint16_t flags) {
    static constexpr std::pair<std::uint16_t, const char*> BITS[] = {
        {0x100, "DIMM "},   {0x200, "Burst EDO "}, {0x400, "SDRAM "},        {0x10, "EDO "},
        {0x20, "Parity "},  {0x40, "ECC "},        {0x80, "SIMM "},          {0x01, "Other "},
        {0x02, "Unknown "}, {0x04, "Standard "},   {0x08, "Fast Page Mode "}};
    std::string names;
    for (const auto& [bit, name] : BITS)
        if ((flags & bit) != 0) names += name;
    return names;
}

std::string MemoryInventory::GetFormFactorT17(std::uint8_t code) {
    if (code < 1 || code > FORM_FACTORS.size()) return "Invalid";
    return FORM_FACTORS[code - 1];
}

std::string MemoryInventory::GetMemoryTypeT17(std::uint8_t code) {
    const auto found = MemoryTypes().find(code);
    if (found != MemoryTypes().end()) return found->second;
    KLOG_DBG("Invalid GetMemoryTypeT17");
    return "Invalid";
}

bool GetPhysicalRamFree(Common::MemoryInfo& info) {
    auto& controls = Platform::SystemControls();
    const auto page = controls.PageSize();
    const auto pages = controls.Pages();
    if (!page || !pages) {
        std::cout << "Error" << std::endl;
        return false;
    }
    info.freePhysicalMemory = static_cast<std::int64_t>((pages->free + pages->inactive) * *page);
    info.pageMemorySize = static_cast<std::int64_t>(*page);
    info.freePageMemory = static_cast<std::int64_t>(pages->free * *page);
    return true;
}

SwapFigures GetxswUsage() {
    const auto swap = Platform::SystemControls().Swap();
    if (!swap) return {};
    return {swap->total, swap->available, swap->used};
}

std::uint64_t GetSwapFileSize() { return GetxswUsage().total; }

std::uint64_t GetSwapFileFree() { return GetxswUsage().available; }

AlternativeMemoryInventory::AlternativeMemoryInventory(std::unique_ptr<Common::ICommandLineWrapper> system)
    : _system(RequireAccess(std::move(system), SYSTEM_IS_NULL)) {}

Common::MemoryInfo AlternativeMemoryInventory::GetInfo() {
    Common::MemoryInfo info;
    if (!GetPhysicalRamFree(info)) throw std::logic_error(MEMORY_ERROR);
    const auto swap = Platform::SystemControls().Swap();
    if (!swap) throw std::logic_error(MEMORY_ERROR);
    info.vrMemorySize = swap->total;
    info.freeVrMemory = swap->available;

    auto deviceTree = ToolPropertyList(Common::CommandRunner::ExecCommand(DEVICE_TREE_COMMAND), "plist");
    auto* tree = deviceTree ? &*deviceTree : nullptr;
    const auto types = DecodedTexts(tree, "dram-type");
    const auto vendors = DecodedTexts(tree, "dram-vendor");
    info.physicalMemorySize = static_cast<std::int64_t>(DecodedNumber(tree, "dram-size"));
    std::uint64_t banks = DecodedNumber(tree, "nvram-bank-count");
    // An unchecked count would size the device list from any 64-bit value.
    if (banks > MAX_BANKS) banks = 0;

    auto compatibility = ToolPropertyList(Common::CommandRunner::ExecCommand(COMPATIBILITY_COMMAND), "plist");
    const auto serials = DecodedTexts(compatibility ? &*compatibility : nullptr, "compat-dimm-serial-number");

    for (std::size_t i = 0; i < banks; ++i) {
        Common::SmbMemoryDeviceInfo device;
        device.name = device.bank = WxStringFromStdString("Bank" + std::to_string(i + 1));
        device.type = EntryOrFirst(types, i);
        device.manufacturer = EntryOrFirst(vendors, i);
        if (i < serials.size()) device.serial = WxStringFromStdString(serials[i]);
        device.size = info.physicalMemorySize / static_cast<std::int64_t>(banks);
        info.devices.push_back(std::move(device));
    }
    info.slotCount = static_cast<std::int16_t>(banks & 0xFFFF);
    info.maxRam = static_cast<std::uint64_t>(info.physicalMemorySize) + info.vrMemorySize;
    return info;
}

}  // namespace Korvel::CORE
