#include "Base/Common/IdentificationSystem/FirstInventory/NetworkAdapterInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Adapter = NetworkAdapterInfo;

// Fields that follow the common rules; the lists and the DHCP facts have rules of their own.
const auto kNetworkAdapterInfoFields = std::make_tuple(
    F("isDhcpEnabled", nullptr, &Adapter::isDhcpEnabled), F("speed", nullptr, &Adapter::speed),
    F("dhcpExp", nullptr, &Adapter::dhcpExp, Coding::Default, Compare),
    F("dhcpObtd", nullptr, &Adapter::dhcpObtd, Coding::Default, Compare), F("name", nullptr, &Adapter::name),
    F("dhcpServer", nullptr, &Adapter::dhcpServer, Coding::Default, Read | Compare),
    F("macAddress", nullptr, &Adapter::macAddress, Coding::Locale), F("type", nullptr, &Adapter::type),
    F("manufacturer", nullptr, &Adapter::manufacturer));

json::JSON ServerList(const std::vector<wxString>& servers) {
    return FreshList(servers, [](const wxString& server) {
        json::JSON entry;
        entry["ipAddress"] = Utf8(server);
        return entry;
    });
}

std::int64_t SecondsFromMilliseconds(const pt::ptree& tree, const std::string& key) {
    return ConfigurationPtree::GetOr<std::int64_t>(tree, key, 0) / 1000;
}

/// Seconds as milliseconds; wraps instead of overflowing for values no clock gives.
std::int64_t Milliseconds(std::int64_t seconds) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(seconds) * 1000u);
}

}  // namespace

NetworkAdapterInfo::NetworkAdapterInfo(const pt::ptree& tree)
    : dns(ParseDnsList(tree)), gateway(ParseGwList(tree)), winList(ParseWinsList(tree)), address(ParseIpList(tree)) {
    ReadFields(tree, *this, kNetworkAdapterInfoFields);
    hasWinList = false;
    dhcpExp = SecondsFromMilliseconds(tree, "dhcpExp");
    dhcpObtd = SecondsFromMilliseconds(tree, "dhcpObtd");
}

NetworkAdapterInfo::operator json::JSON() const {
    json::JSON result = ObjectOf(*this, kNetworkAdapterInfoFields);
    if (isDhcpEnabled) {
        result["dhcpExp"] = Milliseconds(dhcpExp);
        result["dhcpExpSpecified"] = true;
        result["dhcpObtd"] = Milliseconds(dhcpObtd);
        result["dhcpObtdSpecified"] = true;
        result["dhcpServer"] = dhcpServer;
    }
    result["address"] = GetIPAddress(address);
    result["dns"] = GetDNS(dns);
    if (hasWinList) result["winList"] = GetWINS(winList);
    result["gateway"] = GetGW(gateway);
    return result;
}

NetworkAdapterInfo::operator pt::ptree() const {
    pt::ptree tree;
    tree.push_back({"IpList", TreeList(address, [](const IpAddressInfo& ip) {
                        pt::ptree entry;
                        Append(entry, "IpAddress", ip.ipAddress);
                        Append(entry, "Mask", ip.ipMask);
                        return entry;
                    })});
    Append(tree, "Type", type);
    return tree;
}

bool NetworkAdapterInfo::operator==(const NetworkAdapterInfo& other) const {
    return dns == other.dns && gateway == other.gateway && winList == other.winList && address == other.address &&
           SameFields(*this, other, kNetworkAdapterInfoFields);
}

std::vector<wxString> NetworkAdapterInfo::ParseDnsList(const pt::ptree& tree) { return ParseList(tree, "dns"); }
std::vector<wxString> NetworkAdapterInfo::ParseGwList(const pt::ptree& tree) { return ParseList(tree, "gateway"); }
std::vector<wxString> NetworkAdapterInfo::ParseWinsList(const pt::ptree& tree) { return ParseList(tree, "winList"); }

std::vector<IpAddressInfo> NetworkAdapterInfo::ParseIpList(const pt::ptree& tree) {
    return ReadList<IpAddressInfo>(tree, "address");
}

std::vector<wxString> NetworkAdapterInfo::ParseList(const pt::ptree& tree, const std::string& key) {
    std::vector<wxString> list;
    const auto child = tree.get_child_optional(key);
    if (!child) return list;
    for (const auto& entry : *child) {
        const auto text = entry.second.get_child_optional("ipAddress");
        if (text) list.push_back(WideFromLocale(text->data()));
    }
    return list;
}

json::JSON NetworkAdapterInfo::GetIPAddress(const std::vector<IpAddressInfo>& addresses) {
    return FreshList(addresses, [](const IpAddressInfo& ip) {
        json::JSON entry;
        entry["ipAddress"] = ip.ipAddress;
        entry["ipMask"] = ip.ipMask;
        return entry;
    });
}

json::JSON GetDNS(const std::vector<wxString>& servers) { return ServerList(servers); }
json::JSON GetGW(const std::vector<wxString>& gateways) { return ServerList(gateways); }
json::JSON GetWINS(const std::vector<wxString>& servers) { return ServerList(servers); }

}  // namespace Korvel::Common
