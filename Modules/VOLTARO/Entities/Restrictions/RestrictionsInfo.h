#pragma once

#include <boost/property_tree/ptree.hpp>

#include <iosfwd>

namespace Korvel::Voltaro {

/// The device-restrictions section of a policy.
class RestrictionsInfo {
public:
    /// Whether USB storage stays allowed.
    bool allowUsb = true;

    RestrictionsInfo() = default;
    /// Reads "allowUsb" (true when missing or unreadable).
    explicit RestrictionsInfo(const boost::property_tree::ptree& node);

    /// "allow".
    operator boost::property_tree::ptree() const;
};

/// The tree form as indented JSON.
std::ostream& operator<<(std::ostream& out, const RestrictionsInfo& restrictions);

}  // namespace Korvel::Voltaro
