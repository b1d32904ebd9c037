#pragma once

#include "Base/Common/Platform/CfValue.h"

#include <string>
#include <vector>

namespace Korvel::Common::Platform {

/// One network interface as the system's network configuration lists it.
struct NetworkInterface {
    /// The hardware address as the system prints it (hexadecimal bytes separated by ":"); may be empty.
    std::string hardwareAddress;
    /// The interface type name ("Ethernet", "IEEE80211", ...); may be empty.
    std::string type;
    /// The BSD name (en0); may be empty.
    std::string bsdName;
    /// The localized display name (Wi-Fi); may be empty.
    std::string displayName;
};

/// The system's network configuration: its interface list and its dynamic store of current state.
class INetworkConfiguration {
public:
    virtual ~INetworkConfiguration() = default;
    /// Every interface the configuration knows, in its order.
    virtual std::vector<NetworkInterface> Interfaces() const = 0;
    /// The dynamic-store value under `key` (such as "State:/Network/Interface/en0/IPv4"): a
    /// dictionary, or null when the store holds nothing there.
    virtual CfValuePtr DynamicStoreValue(const std::string& key) const = 0;
};

}  // namespace Korvel::Common::Platform
