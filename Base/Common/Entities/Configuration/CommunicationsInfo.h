#pragma once

#include "Base/Common/Entities/Configuration/ConfigurationInfoBase.h"
#include "Base/Common/Entities/Configuration/UniqueQueue.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace Korvel::Common {

/// The "communication" section of the configuration profile, plus the node the agent uses now.
class CommunicationsInfo : public ConfigurationInfoBase {
public:
    static constexpr std::chrono::minutes DEFAULT_REGISTER_PERIOD{5};
    static constexpr std::chrono::minutes DEFAULT_CONFIGURATION_PERIOD{720};

    /// Port of the local remote-administration endpoint.
    std::uint16_t port = 0;
    /// Period of the periodic registration.
    std::chrono::minutes registerPeriod = DEFAULT_REGISTER_PERIOD;
    /// Period of the periodic download of the configuration profile.
    std::chrono::minutes configurationPeriod = DEFAULT_CONFIGURATION_PERIOD;
    /// In memory only: the node URL the agent talks to (set by the client manager and the communication loader).
    std::string serverAddressInUse;
    /// In memory only: the tenant alias stored for the configured server address.
    std::string tenantAlias;
    /// In memory only: the communication node URL stored for the configured server address.
    std::string communicationNodeAddress;
    /// In memory only: the server address as it was before the node URL replaced it.
    std::string configuredServerAddress;
    /// Communication-node URLs in order of preference.
    UniqueQueue<std::string> serverAddress;
    /// URL of the notification server.
    std::string serverNotificationUrl;
    /// Whether the notification server is used.
    bool isEnableServerNotification = false;
    /// Remote-messaging settings, kept as text and written back unchanged.
    std::string remoteMessaging;

    CommunicationsInfo() = default;
    CommunicationsInfo(const CommunicationsInfo&) = default;
    CommunicationsInfo& operator=(const CommunicationsInfo&) = default;
    ~CommunicationsInfo() override = default;

    /// Reads the section (throws ptree_bad_path / ptree_bad_data for a missing or bad "port");
    /// addresses are added to the queue, the in-memory texts are left alone.
    CommunicationsInfo& operator=(const boost::property_tree::ptree& tree);
    /// The section's tree (the in-memory texts are not part of it).
    operator boost::property_tree::ptree() const override;
    bool operator==(const CommunicationsInfo& other) const;
};

/// Prints the section as compact JSON.
std::ostream& operator<<(std::ostream& out, const CommunicationsInfo& communication);

}  // namespace Korvel::Common
