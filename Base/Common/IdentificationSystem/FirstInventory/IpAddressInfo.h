#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <string>

namespace Korvel::Common {

/// One IPv4 address of a network adapter with its subnet mask, both in dotted decimal.
class IpAddressInfo {
public:
    std::string ipAddress;
    std::string ipMask;

    IpAddressInfo() = default;
    /// Reads "ipAddress" and "ipMask" of one stored address object (empty when missing).
    explicit IpAddressInfo(const boost::property_tree::ptree& tree);

    /// Equal address and mask.
    bool operator==(const IpAddressInfo& other) const = default;
};

}  // namespace Korvel::Common
