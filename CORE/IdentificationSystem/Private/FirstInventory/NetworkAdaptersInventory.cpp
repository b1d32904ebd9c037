#include "CORE/IdentificationSystem/Private/FirstInventory/NetworkAdaptersInventory.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/FileFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "Base/Common/Util/WxStringFunctions.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ToolTextReaders.h"

#include <boost/algorithm/string/case_conv.hpp>

#include <charconv>
#include <filesystem>
#include <sstream>

namespace Korvel::CORE {

using Common::NetworkAdapterInfo;
using Common::Platform::CfValue;
using Common::Platform::CfValuePtr;

namespace {

constexpr const char* INTERFACE_STATE = "State:/Network/Interface/";
constexpr const char* GLOBAL_STATE = "State:/Network/Global/IPv4";

// A tool started without a shell; its standard output with one trailing line feed removed, or ""
// when it could not start or ran into its bound.
std::string RunTool(const std::string& program, std::vector<std::string> arguments) {
    const auto result = Common::Platform::CommandRunner().Run({program, std::move(arguments)});
    if (result.status == -1 || result.timedOut) return {};
    auto output = result.output;
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

std::string PacketOptionOf(const NetworkInterface& interface, const std::string& option) {
    return ToolText::PacketOption(RunTool("ipconfig", {"getpacket", interface.bsdName}), option);
}

std::vector<wxString> SplitAtCommas(const std::string& value) {
    std::vector<wxString> entries;
    if (value.empty()) return entries;
    std::istringstream pieces(value);
    for (std::string piece; std::getline(pieces, piece, ',');) entries.push_back(::WxStringFromStdString(piece));
    if (value.back() == ',') entries.emplace_back();
    return entries;
}

const CfValue* DictionaryEntry(const CfValuePtr& dictionary, const std::string& key) {
    if (!dictionary || dictionary->kind != CfValue::Kind::Dictionary) return nullptr;
    for (const auto& [name, value] : dictionary->dictionary)
        if (name.kind == CfValue::Kind::String && name.text == key) return &value;
    return nullptr;
}

std::vector<std::string> StringArray(const CfValuePtr& dictionary, const std::string& key) {
    std::vector<std::string> texts;
    const auto* array = DictionaryEntry(dictionary, key);
    if (array == nullptr || array->kind != CfValue::Kind::Array) return texts;
    for (const auto& item : array->array) texts.push_back(item.kind == CfValue::Kind::String ? item.text : "");
    return texts;
}

// A lease duration written in hexadecimal with or without "0x"; 0 when it does not read.
std::uint32_t LeaseDuration(const std::string& value) {
    std::string_view digits = value;
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
    std::uint32_t seconds = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return seconds;
}

// The lease start written in the one lease file whose name holds the BSD name; the reason text
// (possibly empty) when there is none.
std::optional<std::int64_t> LeaseStart(const std::string& bsdName, std::string& text) {
    const auto folder = Common::Platform::SystemPath("/private/var/db/dhcpclient/leases/");
    std::vector<std::filesystem::path> matches;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (entry->path().filename().string().find(bsdName) != std::string::npos) matches.push_back(entry->path());
    if (matches.size() != 1) return std::nullopt;
    const auto content = ReadFile(boost::filesystem::path(matches.front().string()));
    if (!content) return std::nullopt;
    text = ToolText::LeaseStartText(*content);
    return ToolText::UtcSeconds(text);
}

}  // namespace

wxString GetMacAddress(const NetworkInterface& interface) { return ::WxStringFromStdString(interface.hardwareAddress); }

wxString GetType(const NetworkInterface& interface) { return ::WxStringFromStdString(interface.type); }

wxString GetLocalizedDisplayName(const NetworkInterface& interface) {
    return ::WxStringFromStdString(interface.displayName);
}

wxString GetDisplayName(const NetworkInterface& interface) { return ::WxStringFromStdString(interface.bsdName); }

wxString GetDescription(const NetworkInterface& interface) {
    return GetDisplayName(interface) + " - " + GetLocalizedDisplayName(interface);
}

std::vector<wxString> GetGateway(const NetworkInterface& interface) {
    KLOG_DET(">>");
    auto gateways = SplitAtCommas(PacketOptionOf(interface, "router"));
    KLOG_DET("<<");
    return gateways;
}

std::vector<wxString> GetDNS(const NetworkInterface& interface) {
    KLOG_DET(">>");
    auto servers = SplitAtCommas(PacketOptionOf(interface, "domain_name_server"));
    KLOG_DET("<<");
    return servers;
}

void GetInterfaceInfo(const NetworkInterface& interface, NetworkAdapterInfo& adapter) {
    KLOG_DET(">>");
    const auto value =
        Common::Platform::NetworkConfiguration().DynamicStoreValue(INTERFACE_STATE + interface.bsdName + "/IPv4");
    if (value) {
        const auto addresses = StringArray(value, "Addresses");
        const auto masks = StringArray(value, "SubnetMasks");
        for (std::size_t n = 0; n < addresses.size(); ++n) {
            Common::IpAddressInfo address;
            address.ipAddress = addresses[n];
            address.ipMask = n < masks.size() ? masks[n] : "";
            KLOG_DBG(" IP: " + address.ipAddress + " Mask: " + address.ipMask);
            adapter.address.push_back(std::move(address));
        }
    } else {
        KLOG_DBG(" No IPv4 was found");
    }
    KLOG_DET("<<");
}

void GetDHCPInfo(const NetworkInterface& interface, NetworkAdapterInfo& adapter) {
    KLOG_DET(">>");
    adapter.dhcpServer = PacketOptionOf(interface, "server_identifier");
    const auto leaseTime = PacketOptionOf(interface, "lease_time");
    if (leaseTime.empty()) {
        adapter.isDhcpEnabled = false;
        KLOG_DET("<<");
        return;
    }
    adapter.isDhcpEnabled = true;
    const auto duration = LeaseDuration(leaseTime);
    std::string text;
    auto start = LeaseStart(interface.bsdName, text);
    if (!start) {
        KLOG_DBG("Format time not valid " + text + ". Setting now datetime ");
        start = std::chrono::duration_cast<std::chrono::seconds>(Common::Platform::Clock().Now().time_since_epoch())
                    .count();
    }
    adapter.dhcpObtd = *start;
    adapter.dhcpExp = *start + duration;
    KLOG_DET("<<");
}

void GetWINSInfo(const NetworkInterface& interface, NetworkAdapterInfo& adapter) {
    KLOG_DET(">>");
    const auto global = Common::Platform::NetworkConfiguration().DynamicStoreValue(GLOBAL_STATE);
    const auto* primary = DictionaryEntry(global, "PrimaryInterface");
    if (primary == nullptr || primary->kind != CfValue::Kind::String || primary->text != interface.bsdName) {
        KLOG_DET("<<");
        return;
    }
    // The lines that hold a double quote, without their double quotes and commas.
    std::istringstream words(NetworkAdaptersInventory::WINS_COMMAND);
    std::string program;
    words >> program;
    std::vector<std::string> arguments;
    for (std::string word; words >> word;) arguments.push_back(word);
    const auto listing = RunTool(program, std::move(arguments));
    std::vector<wxString> servers;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.find('"') == std::string::npos) continue;
        std::erase_if(line, [](char c) { return c == '"' || c == ','; });
        servers.push_back(::WxStringFromStdString(line));
    }
    adapter.hasWinList = !servers.empty();
    adapter.winList = std::move(servers);
    KLOG_DET("<<");
}

void GetNetwokAdapterInfo(const NetworkInterface& interface, NetworkAdapterInfo& adapter) {
    KLOG_DET(">>");
    adapter.macAddress = GetMacAddress(interface);
    KLOG_DBG(" MacAddress : " + ToUtf8(adapter.macAddress));
    adapter.type = ToUtf8(GetType(interface));
    KLOG_DBG(" Type : " + adapter.type);
    adapter.name = ToUtf8(GetDescription(interface));
    GetInterfaceInfo(interface, adapter);
    KLOG_DBG("VALUE " + adapter.name);
    adapter.gateway = GetGateway(interface);
    adapter.dns = GetDNS(interface);
    GetDHCPInfo(interface, adapter);
    GetWINSInfo(interface, adapter);
    KLOG_DET("<<");
}

void GetManufacturerInfo(NetworkAdapterInfo& adapter) {
    KLOG_DET(">>");
    auto key = boost::algorithm::to_lower_copy(ToUtf8(adapter.macAddress));
    std::erase(key, ':');
    const auto vendor = ToolText::VendorNear(RunTool("ioreg", {"-l"}), key);
    if (vendor.empty())
        KLOG_DBG("No vendor information found for MAC address: " + key);
    else
        adapter.manufacturer = vendor;
    KLOG_DET("<<");
}

std::vector<NetworkAdapterInfo> NetworkAdaptersInventory::GetInfo() {
    KLOG_DET(">>");
    for (const auto& interface : Common::Platform::NetworkConfiguration().Interfaces()) {
        NetworkAdapterInfo adapter;
        GetNetwokAdapterInfo(interface, adapter);
        GetManufacturerInfo(adapter);
        _adapters.push_back(std::move(adapter));
    }
    KLOG_DET("<<");
    return _adapters;
}

}  // namespace Korvel::CORE
