#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/NetworkAdapterInfo.h"
#include "Base/Common/Platform/INetworkConfiguration.h"

#include <wx/string.h>

#include <string>
#include <vector>

namespace Korvel::CORE {

/// The network adapters: one record per interface of the system's network configuration, with its
/// IPv4 addresses, the DHCP packet's gateways, name servers and lease, the WINS servers of the
/// primary interface and the vendor from the hardware registry listing. The tools run without a
/// shell, the interface name as one argument.
class NetworkAdaptersInventory {
public:
    /// The WINS list of the SMB server preferences, run without a shell (split at its blanks); of
    /// its output the lines with a double quote count, without double quotes and commas.
    static constexpr const char* WINS_COMMAND =
        "defaults read /Library/Preferences/SystemConfiguration/com.apple.smb.server WINSServerAddressList";

    NetworkAdaptersInventory() = default;
    /// Appends the machine's adapters to the collected list and gives a copy of it.
    std::vector<Common::NetworkAdapterInfo> GetInfo();

private:
    std::vector<Common::NetworkAdapterInfo> _adapters;
};

using NetworkInterface = Common::Platform::NetworkInterface;

wxString GetMacAddress(const NetworkInterface& interface);
wxString GetType(const NetworkInterface& interface);
wxString GetLocalizedDisplayName(const NetworkInterface& interface);
/// The BSD name.
wxString GetDisplayName(const NetworkInterface& interface);
/// BSD name, " - ", display name.
wxString GetDescription(const NetworkInterface& interface);
/// The "router" option of the interface's last DHCP packet, one entry per address.
std::vector<wxString> GetGateway(const NetworkInterface& interface);
/// The "domain_name_server" option of the interface's last DHCP packet, one entry per address.
std::vector<wxString> GetDNS(const NetworkInterface& interface);
/// The IPv4 addresses and masks of the dynamic store.
void GetInterfaceInfo(const NetworkInterface& interface, Common::NetworkAdapterInfo& adapter);
/// DHCP server, lease flag and lease times.
void GetDHCPInfo(const NetworkInterface& interface, Common::NetworkAdapterInfo& adapter);
/// The WINS servers, for the primary interface only.
void GetWINSInfo(const NetworkInterface& interface, Common::NetworkAdapterInfo& adapter);
/// Everything but the vendor.
void GetNetwokAdapterInfo(const NetworkInterface& interface, Common::NetworkAdapterInfo& adapter);
/// The vendor, from the record's hardware address.
void GetManufacturerInfo(Common::NetworkAdapterInfo& adapter);

}  // namespace Korvel::CORE
