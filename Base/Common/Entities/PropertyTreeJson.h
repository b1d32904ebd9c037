#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <string>

namespace Korvel::Common {

/// The tree as compact JSON through the property tree's writer, without the final line break.
std::string CompactJson(const boost::property_tree::ptree& tree);

}  // namespace Korvel::Common
