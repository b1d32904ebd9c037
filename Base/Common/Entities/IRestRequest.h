#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

namespace Korvel::Common {

/// Base of every request record sent over REST: the record as a JSON property tree.
class IRestRequest {
public:
    /// The record's request tree.
    virtual operator boost::property_tree::ptree() const = 0;

protected:
    ~IRestRequest() = default;
};

}  // namespace Korvel::Common
