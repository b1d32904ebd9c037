#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

namespace Korvel::Common {

/// Base of every reply record: fills the record from a reply tree.
class IRestResponse {
public:
    /// Reads the reply tree into the record and returns it.
    virtual IRestResponse& operator=(const boost::property_tree::ptree& tree) = 0;

protected:
    ~IRestResponse() = default;
};

}  // namespace Korvel::Common
