#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Base/Common/IdentificationSystem/FirstInventory/IpAddressInfo.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::Common {

/// One network interface of the computer; identified by its name.
class NetworkAdapterInfo final : public ISerializerJson {
public:
    std::vector<wxString> dns;
    std::vector<wxString> gateway;
    std::vector<wxString> winList;
    bool isDhcpEnabled = false;
    /// Whether the WINS list was collected and is written; cleared when read from a tree.
    bool hasWinList = false;
    std::int64_t speed = 0;
    std::vector<IpAddressInfo> address;
    /// End and start of the DHCP lease, in seconds since 1970-01-01 UTC (milliseconds in JSON).
    std::int64_t dhcpExp = 0;
    std::int64_t dhcpObtd = 0;
    /// BSD name, " - ", display name.
    std::string name;
    std::string dhcpServer;
    wxString macAddress;
    std::string type;
    std::string manufacturer;

    NetworkAdapterInfo() = default;
    /// Reads the stored JSON form; never fails (missing or unreadable values give defaults).
    explicit NetworkAdapterInfo(const boost::property_tree::ptree& tree);

    /// The JSON object; the DHCP members only for a DHCP adapter, empty lists as null.
    operator json::JSON() const override;
    /// The registration form: exactly "IpList" (IpAddress, Mask per address) and "Type".
    operator boost::property_tree::ptree() const;

    /// Every field but hasWinList is equal.
    bool operator==(const NetworkAdapterInfo& other) const;
    bool operator!=(const NetworkAdapterInfo& other) const { return !(*this == other); }
    /// Same adapter: equal names.
    bool HasSameKey(const NetworkAdapterInfo& other) const { return name == other.name; }

    static std::vector<wxString> ParseDnsList(const boost::property_tree::ptree& tree);
    static std::vector<wxString> ParseGwList(const boost::property_tree::ptree& tree);
    static std::vector<wxString> ParseWinsList(const boost::property_tree::ptree& tree);
    static std::vector<IpAddressInfo> ParseIpList(const boost::property_tree::ptree& tree);
    /// The "ipAddress" texts of the entries of the list child `key`; entries without one are skipped.
    static std::vector<wxString> ParseList(const boost::property_tree::ptree& tree, const std::string& key);
    /// The addresses as {"ipAddress", "ipMask"} objects; null when empty.
    static json::JSON GetIPAddress(const std::vector<IpAddressInfo>& addresses);
};

/// A server list as {"ipAddress"} objects; null when empty.
json::JSON GetDNS(const std::vector<wxString>& servers);
json::JSON GetGW(const std::vector<wxString>& gateways);
json::JSON GetWINS(const std::vector<wxString>& servers);

}  // namespace Korvel::Common
