#pragma once

#include "Base/Common/Platform/INetworkConfiguration.h"

#include <optional>
#include <string>

namespace Korvel::Common::Platform::Host {

/// The interface of the default IPv4 route in the text of /proc/net/route (the first line whose
/// destination and mask are 0), with its gateway in dotted decimal; empty when there is none.
struct DefaultRoute {
    std::string interface;
    std::string gateway;
};
std::optional<DefaultRoute> DefaultRouteFromTable(const std::string& routeTable);

/// The interfaces of getifaddrs without the loopback ones (the system's network configuration of a
/// Mac lists none): the hardware address from /sys/class/net/<name>/address, the type "IEEE80211"
/// for a wireless interface and "Ethernet" for ARPHRD_ETHER, no display name. The dynamic store
/// answers "State:/Network/Interface/<name>/IPv4" from the interface's IPv4 addresses and
/// "State:/Network/Global/IPv4" from the default route.
class HostNetworkConfiguration : public INetworkConfiguration {
public:
    std::vector<NetworkInterface> Interfaces() const override;
    CfValuePtr DynamicStoreValue(const std::string& key) const override;
};

}  // namespace Korvel::Common::Platform::Host
