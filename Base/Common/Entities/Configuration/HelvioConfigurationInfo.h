#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace Korvel::Common {

/// The remote-support section ("helvio") of the configuration profile.
class HelvioConfigurationInfo {
public:
    /// Port taken when a proxy address comes without one.
    static constexpr std::int32_t DEFAULT_PROXY_PORT = 3128;

    /// The section's own icon flag.
    bool showIcon = false;
    std::optional<std::string> proxyIPAddress;
    std::optional<std::int32_t> proxyPort;
    std::optional<std::string> proxyUser;
    /// Kept as received; never logged.
    std::optional<std::string> proxyPassword;
    /// Local port of the remote-control workstation agent.
    std::optional<std::int32_t> portKontrel;

    HelvioConfigurationInfo() = default;
    /// A section read from the tree.
    explicit HelvioConfigurationInfo(const boost::property_tree::ptree& tree);

    /// Reads the section; throws ptree_bad_data when "showIcon" is not a boolean.
    HelvioConfigurationInfo& operator=(const boost::property_tree::ptree& tree);
    /// The section's tree.
    operator boost::property_tree::ptree() const;
    bool operator==(const HelvioConfigurationInfo& other) const = default;
};

/// Prints the section as compact JSON (the proxy password included: this is the stored form).
std::ostream& operator<<(std::ostream& out, const HelvioConfigurationInfo& section);

}  // namespace Korvel::Common
