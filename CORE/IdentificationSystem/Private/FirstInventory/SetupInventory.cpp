#include "CORE/IdentificationSystem/Private/FirstInventory/SetupInventory.h"

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "CORE/IdentificationSystem/HardwareHash/UuidLoader.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/CollectorRules.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/PlatformExpert.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/SmBiosFields.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ToolPropertyList.h"
#include "CORE/IdentificationSystem/Private/SerialLoaderMac.h"

#include <boost/format.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <list>
#include <sstream>
#include <utility>
#include <vector>

namespace Korvel::CORE {

namespace {

using Common::SmBios;
namespace Platform = Common::Platform;

constexpr const char* INVALID_CODE = "Invalid";
constexpr const char* PROFILER_PREFERENCES = "Library/Preferences/com.apple.SystemProfiler.plist";
constexpr const char* CPU_NAMES = "CPU Names";

/// A code table: names of the codes from `first` on, in order.
template <std::size_t N>
std::string Lookup(const std::array<const char*, N>& names, unsigned first, unsigned code) {
    if (code < first || code - first >= N) return INVALID_CODE;
    return names[code - first];
}

constexpr std::array<const char*, 32> CHASSIS_TYPES{"Other",
                                                    "Unknown",
                                                    "Desktop",
                                                    "Low Profile Desktop",
                                                    "Pizza Box",
                                                    "Mini Tower",
                                                    "Tower",
                                                    "Portable",
                                                    "LapTop",
                                                    "Notebook",
                                                    "Hand Held",
                                                    "Docking Station",
                                                    "All in One",
                                                    "Sub Notebook",
                                                    "Space-saving",
                                                    "Lunch Box",
                                                    "Main Server Chassis",
                                                    "Expansion Chassis",
                                                    "SubChassis",
                                                    "Bus Expansion Chassis",
                                                    "Peripheral Chassis",
                                                    "RAID Chassis",
                                                    "Rack Mount Chassis",
                                                    "Sealed-case PC",
                                                    "Multi-system chassis",
                                                    "CompactPCI",
                                                    "AdvancedTCA",
                                                    "Blade",
                                                    "Blade Enclosure",
                                                    "Tablet",
                                                    "Convertible",
                                                    "Detachable"};

constexpr std::array<const char*, 5> SECURITY_STATUSES{"Other", "Unknown", "None", "External interface locked out",
                                                       "External interface enabled"};

constexpr std::array<const char*, 34> PORT_TYPES{"None",
                                                 "Parallel Port XT/AT Compatible",
                                                 "Parallel Port PS/2",
                                                 "Parallel Port ECP",
                                                 "Parallel Port EPP",
                                                 "Parallel Port ECP/EPP",
                                                 "Serial Port XT/AT Compatible",
                                                 "Serial Port 16450 Compatible",
                                                 "Serial Port 16550 Compatible",
                                                 "Serial Port 16550A Compatible",
                                                 "SCSI Port",
                                                 "MIDI Port",
                                                 "Joy Stick Port",
                                                 "Keyboard Port",
                                                 "Mouse Port",
                                                 "SSA SCSI",
                                                 "USB",
                                                 "FireWire (IEEE P1394)",
                                                 "PCMCIA Type I",
                                                 "PCMCIA Type II",
                                                 "PCMCIA Type III",
                                                 "Cardbus",
                                                 "Access Bus Port",
                                                 "SCSI II",
                                                 "SCSI Wide",
                                                 "PC-98",
                                                 "PC-98-Hireso",
                                                 "PC-H98",
                                                 "Video Port",
                                                 "Audio Port",
                                                 "Modem Port",
                                                 "Network Port",
                                                 "SATA",
                                                 "SAS"};

/// The first structure of a type, or null.
const SmBios::CStruct* First(const SmBios& smbios, unsigned char type) {
    std::list<SmBios::CStruct*> structures;
    smbios.GetStructData(type, structures);
    return structures.empty() ? nullptr : structures.front();
}

/// The text between the third and fourth double quote of a line (the value of `"key" = "value"`).
std::optional<std::string> QuotedValue(const std::string& line) {
    std::vector<std::size_t> quotes;
    for (std::size_t at = line.find('"'); at != std::string::npos && quotes.size() < 4; at = line.find('"', at + 1))
        quotes.push_back(at);
    if (quotes.size() < 4) return std::nullopt;
    return line.substr(quotes[2] + 1, quotes[3] - quotes[2] - 1);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// `defaults read` of the file, or of one key in it; no shell is involved, so the path stays one
/// argument whatever it holds.
std::string ReadDefaults(const std::filesystem::path& file, const std::string& key = {}) {
    Platform::CommandLine command{"defaults", {"read", file.string()}};
    if (!key.empty()) command.arguments.push_back(key);
    return Platform::CommandRunner().Run(command).output;
}

/// The English names of a "CPU Names" answer, joined by line breaks; the first name of any
/// language when none is English.
std::string NamesOf(const std::string& cpuNames) {
    const auto lines = Lines(cpuNames);
    std::vector<std::string> names;
    for (const auto& line : lines) {
        if (line.find("-en") == std::string::npos) continue;
        const auto value = QuotedValue(line);
        if (!value || (!names.empty() && names.back() == *value)) continue;
        names.push_back(*value);
    }
    std::string joined;
    for (const auto& name : names) joined += (joined.empty() ? "" : "\n") + name;
    if (!joined.empty()) return joined;
    const auto quoted = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& line) { return line.find('"') != std::string::npos; });
    if (quoted == lines.end()) return {};
    return QuotedValue(*quoted).value_or("");
}

/// The "_items" node of a tool's port list, or none.
template <typename AppendPort>
void AppendPorts(const char* command, AppendPort append) {
    auto list = ToolPropertyList(Common::CommandRunner::ExecCommand(command), "plist.array");
    if (!list) return;
    const auto items = Common::MacXMLToJSONParser::SearchNode(*list, "_items");
    if (!items) return;
    std::size_t position = 0;
    for (auto& item : *items) append(item.second, ++position);
}

std::string Text(const boost::property_tree::ptree& node, const char* key) { return node.get<std::string>(key, ""); }

}  // namespace

SetupInventory::SetupInventory(std::weak_ptr<Common::SmBios> smbios, CloudMetadataClient cloud)
    : _smbios(std::move(smbios)), _cloud(std::move(cloud)) {}

std::shared_ptr<Common::SmBios> SetupInventory::Table() const { return std::shared_ptr<Common::SmBios>(_smbios); }

Common::SetupInfo SetupInventory::GetInfo() {
    const auto smbios = Table();
    try {
        _info.smbiosVersion = WxStringFromStdString(std::to_string(smbios->MajorVersion()) + "." +
                                                    std::to_string(smbios->MinorVersion()));
        LoadSystem();
        LoadBaseboard();
        LoadChassis();
        LoadPortConnector();
        LoadCloudId();
    } catch (const std::exception& error) {
        KLOG_ERR(std::string("Error getting Setup Info: ") + error.what());
    }
    return _info;
}

void SetupInventory::LoadSystem() {
    const auto smbios = Table();
    const auto* system = First(*smbios, SmBios::_SYSTEM::TYPE);
    if (system == nullptr) return;
    _info.system.manufacturer = system->StringField(0x04);
    _info.system.version = system->StringField(0x06);
    _info.system.serial = system->StringField(0x07);
    _info.system.family = system->StringField(0x1A);
    _info.system.product = getProduct();
    _info.system.id = WxStringFromStdString(HardwareHash::UuidLoader(smbios).GetUUID());
    if (smbios->Version() >= 0x0204) _info.system.sku = system->StringField(0x19);
}

void SetupInventory::LoadBaseboard() {
    const auto smbios = Table();
    const auto* board = First(*smbios, SmBios::_BASEBOARD::TYPE);
    if (board == nullptr) return;
    _info.baseBoard.tag = board->StringField(0x08);
    _info.baseBoard.manufacturer = board->StringField(0x04);
    _info.baseBoard.product = board->StringField(0x05);
    _info.baseBoard.version = board->StringField(0x06);
    _info.baseBoard.serial = board->StringField(0x07);
}

void SetupInventory::LoadChassis() {
    const auto smbios = Table();
    const auto* chassis = First(*smbios, SmBios::_CHASSIS::TYPE);
    if (chassis == nullptr) {
        KLOG_ERR("smBIOS information not found");
        return;
    }
    _info.chassis.manufacturer = chassis->StringField(0x04);
    std::uint8_t type = SmBiosFieldOrZero<std::uint8_t>(*chassis, 0x05);
    KLOG_DBG(boost::format("Device System Information: Family: %1% and Type: %2% ") % _info.system.family %
             static_cast<unsigned>(type));
    if (_info.system.family == ALL_IN_ONE_FAMILY && type == 10) type = 13;
    _info.chassis.type = ChassisType(type & 0x7F);
    _info.chassis.locked = (type & 0x80) != 0;
    _info.chassis.version = WxStringFromStdString(chassis->StringField(0x06));
    _info.chassis.serial = WxStringFromStdString(chassis->StringField(0x07));
    _info.chassis.tag = WxStringFromStdString(chassis->StringField(0x08));
    _info.chassis.security =
        WxStringFromStdString(ChassisSecurityStatus(SmBiosFieldOrZero<std::uint8_t>(*chassis, 0x0C)));
}

void SetupInventory::LoadPortConnector() {
    const auto smbios = Table();
    std::list<SmBios::CStruct*> ports;
    smbios->GetStructData(8, ports);
    for (const auto* port : ports) {
        Common::SmbPortConnectorInfo info;
        info.name = WxStringFromStdString(port->StringField(0x04));
        info.erd = WxStringFromStdString(port->StringField(0x06));
        info.type = WxStringFromStdString(PortConnectorType(SmBiosFieldOrZero<std::uint8_t>(*port, 0x08)));
        _info.portConnectors.push_back(std::move(info));
    }
}

void SetupInventory::LoadCloudId() { _info.cloudId = _cloud.GetCloudId(_info); }

std::string SetupInventory::ChassisType(std::uint8_t code) { return Lookup(CHASSIS_TYPES, 1, code); }

std::string SetupInventory::ChassisSecurityStatus(std::uint8_t code) { return Lookup(SECURITY_STATUSES, 1, code); }

std::string SetupInventory::PortConnectorType(std::uint8_t code) {
    switch (code) {
        case 160:
            return "8251 Compatible";
        case 161:
            return "8251 FIFO Compatible";
        case 255:
            return "Other";
        default:
            return Lookup(PORT_TYPES, 0, code);
    }
}

std::string getProduct() {
    namespace fs = std::filesystem;
    std::vector<fs::path> folders;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Platform::SystemPath("/Users"), error))
        folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        const fs::path preferences = folder / PROFILER_PREFERENCES;
        if (!fs::exists(preferences, error)) continue;
        if (ReadDefaults(preferences).find(CPU_NAMES) == std::string::npos) continue;
        return NamesOf(ReadDefaults(preferences, CPU_NAMES));
    }
    return {};
}

AlternativeSetupInventory::AlternativeSetupInventory(std::unique_ptr<Common::ICommandLineWrapper> system)
    : _system(RequireAccess(std::move(system), SYSTEM_IS_NULL)) {}

Common::SetupInfo AlternativeSetupInventory::GetInfo() {
    Common::SetupInfo setup;
    SerialLoaderMac serials;
    GetVersion(setup);
    setup.baseBoard.serial = serials.GetBaseBoardSerial();
    setup.baseBoard.tag = GetAssetTag();
    setup.baseBoard.manufacturer = APPLE;
    setup.baseBoard.version = GetBoardVersion();
    setup.system.serial = serials.GetSystemSerial();
    setup.system.manufacturer = setup.baseBoard.manufacturer;
    setup.chassis.serial = WxStringFromStdString(serials.GetChassisSerial());
    setup.chassis.manufacturer = setup.baseBoard.manufacturer;
    setup.system.version = SerialLoaderMac::ValueOfAnswer(Common::CommandRunner::ExecCommand(SOFTWARE_COMMAND));
    GetUSBPorts(setup);
    GetThunderboltPorts(setup);
    GetEthernetPorts(setup);
    return setup;
}

void GetVersion(Common::SetupInfo& setup) {
    auto list = ToolPropertyList(Common::CommandRunner::ExecCommand(AlternativeSetupInventory::HARDWARE_COMMAND),
                                 "plist.array");
    if (!list) return;
    for (const auto& entry : *list) {
        if (entry.second.get<std::string>("_dataType", "") != "SPHardwareDataType") continue;
        const auto items = entry.second.get_child_optional("_items");
        if (!items) continue;
        for (const auto& item : *items) {
            if (const auto rom = item.second.get_optional<std::string>("boot_rom_version"))
                setup.smbiosVersion = WxStringFromStdString(*rom);
            if (const auto model = item.second.get_optional<std::string>("machine_model"))
                setup.baseBoard.product = setup.system.product = *model;
            if (const auto uuid = item.second.get_optional<std::string>("platform_UUID"))
                setup.system.id = WxStringFromStdString(*uuid);
        }
    }
}

void GetUSBPorts(Common::SetupInfo& setup) {
    AppendPorts(AlternativeSetupInventory::USB_COMMAND, [&setup](boost::property_tree::ptree& item, std::size_t at) {
        Common::SmbPortConnectorInfo port;
        port.erd = WxStringFromStdString(Text(item, "_name"));
        port.name = WxStringFromStdString("USB" + std::to_string(at));
        port.type = "USB";
        setup.portConnectors.push_back(std::move(port));
    });
}

void GetThunderboltPorts(Common::SetupInfo& setup) {
    AppendPorts(AlternativeSetupInventory::THUNDERBOLT_COMMAND,
                [&setup](boost::property_tree::ptree& item, std::size_t) {
                    Common::SmbPortConnectorInfo port;
                    port.erd = WxStringFromStdString(Text(item, "_name"));
                    if (const auto receptacle = Common::MacXMLToJSONParser::SearchNode(item, "receptacle_id_key"))
                        port.name = WxStringFromStdString("Thunderbolt " + receptacle->data());
                    port.type = "Other";
                    setup.portConnectors.push_back(std::move(port));
                });
}

void GetEthernetPorts(Common::SetupInfo& setup) {
    AppendPorts(AlternativeSetupInventory::ETHERNET_COMMAND, [&setup](boost::property_tree::ptree& item, std::size_t) {
        Common::SmbPortConnectorInfo port;
        port.erd = WxStringFromStdString(Text(item, "_name"));
        port.name = WxStringFromStdString(Text(item, "spethernet_BSD_Device_Name"));
        port.type = "Ethernet";
        setup.portConnectors.push_back(std::move(port));
    });
}

std::string GetAssetTag() { return PlatformExpertProperty("time-stamp"); }

std::string GetBoardVersion() { return PlatformExpertProperty("platform-name"); }

}  // namespace Korvel::CORE
