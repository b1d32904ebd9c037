#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstddef>
#include <string>

namespace Korvel::Testing {

/// `count` pseudo-random bytes, the same for the same seed on every run.
std::string RandomBytes(std::size_t count, unsigned seed);
/// The property tree of a JSON text; throws the JSON parser's error when the text is not JSON.
boost::property_tree::ptree ParseJson(const std::string& text);

}  // namespace Korvel::Testing
