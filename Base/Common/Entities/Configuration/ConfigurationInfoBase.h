#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

namespace Korvel::Common {

/// A configuration section that converts itself to a property tree.
class ConfigurationInfoBase {
public:
    /// The section's tree.
    virtual operator boost::property_tree::ptree() const = 0;
    virtual ~ConfigurationInfoBase() = default;
};

}  // namespace Korvel::Common
