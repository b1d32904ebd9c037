#include "Base/Common/Platform/Host/HostNetworkConfiguration.h"

#include "Base/Common/Platform/Host/KernelTextFile.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace Korvel::Common::Platform::Host {

namespace {

constexpr std::string_view INTERFACE_PREFIX = "State:/Network/Interface/";
constexpr std::string_view IPV4_SUFFIX = "/IPv4";
constexpr std::string_view GLOBAL_IPV4 = "State:/Network/Global/IPv4";

const std::filesystem::path NET_CLASS = "/sys/class/net";

/// The first line of the file, "" when it cannot be read.
std::string SysFsLine(const std::filesystem::path& file) { return FirstLineOf(file).value_or(""); }

std::string Dotted(const sockaddr* address) {
    if (address == nullptr || address->sa_family != AF_INET) return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) return {};
    return text;
}

using InterfaceList = std::unique_ptr<ifaddrs, decltype(&freeifaddrs)>;

InterfaceList ReadInterfaceList() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) list = nullptr;
    return InterfaceList(list, &freeifaddrs);
}

std::string TypeOf(const std::string& name) {
    std::error_code error;
    if (std::filesystem::exists(NET_CLASS / name / "wireless", error)) return "IEEE80211";
    if (SysFsLine(NET_CLASS / name / "type") == std::to_string(ARPHRD_ETHER)) return "Ethernet";
    return {};
}

CfValuePtr InterfaceAddresses(const std::string& name) {
    CfValue addresses = CfValue::Array();
    CfValue masks = CfValue::Array();
    const auto list = ReadInterfaceList();
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr || name != entry->ifa_name) continue;
        const auto address = Dotted(entry->ifa_addr);
        if (address.empty()) continue;
        addresses.array.push_back(CfValue::String(address));
        masks.array.push_back(CfValue::String(Dotted(entry->ifa_netmask)));
    }
    if (addresses.array.empty()) return nullptr;
    return std::make_shared<const CfValue>(CfValue::Dictionary(
        {{CfValue::String("Addresses"), std::move(addresses)}, {CfValue::String("SubnetMasks"), std::move(masks)}}));
}

CfValuePtr GlobalState() {
    std::ifstream in("/proc/net/route");
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto route = DefaultRouteFromTable(table);
    if (!route) return nullptr;
    return std::make_shared<const CfValue>(
        CfValue::Dictionary({{CfValue::String("PrimaryInterface"), CfValue::String(route->interface)},
                             {CfValue::String("Router"), CfValue::String(route->gateway)}}));
}

// A field of /proc/net/route: 8 hexadecimal digits of a 32-bit value in the machine's byte order.
std::optional<std::uint32_t> RouteField(const std::string& text) {
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

}  // namespace

std::optional<DefaultRoute> DefaultRouteFromTable(const std::string& routeTable) {
    std::istringstream lines(routeTable);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string interface, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> interface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
        const auto to = RouteField(destination);
        const auto through = RouteField(gateway);
        const auto netmask = RouteField(mask);
        if (!to || !through || !netmask || *to != 0 || *netmask != 0) continue;
        in_addr address{};
        address.s_addr = *through;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, text, sizeof text);
        return DefaultRoute{interface, text};
    }
    return std::nullopt;
}

std::vector<NetworkInterface> HostNetworkConfiguration::Interfaces() const {
    std::vector<NetworkInterface> interfaces;
    const auto list = ReadInterfaceList();
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const std::string name = entry->ifa_name;
        const bool known = std::any_of(interfaces.begin(), interfaces.end(),
                                       [&](const NetworkInterface& listed) { return listed.bsdName == name; });
        if (known) continue;
        interfaces.push_back({SysFsLine(NET_CLASS / name / "address"), TypeOf(name), name, ""});
    }
    return interfaces;
}

CfValuePtr HostNetworkConfiguration::DynamicStoreValue(const std::string& key) const {
    if (key == GLOBAL_IPV4) return GlobalState();
    if (key.size() > INTERFACE_PREFIX.size() + IPV4_SUFFIX.size() && key.starts_with(INTERFACE_PREFIX) &&
        key.ends_with(IPV4_SUFFIX))
        return InterfaceAddresses(
            key.substr(INTERFACE_PREFIX.size(), key.size() - INTERFACE_PREFIX.size() - IPV4_SUFFIX.size()));
    return nullptr;
}

}  // namespace Korvel::Common::Platform::Host
