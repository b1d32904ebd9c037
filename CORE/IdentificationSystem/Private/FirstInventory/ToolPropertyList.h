#pragma once

#include <boost/property_tree/ptree.hpp>

#include <optional>
#include <string>

namespace Korvel::CORE {

/// The property list a system tool printed, converted under `rootPath` ("plist.array" or "plist"):
/// the "array" child of the conversion. None when the tool printed nothing (it could not start, or
/// its time ran out), so that one missing tool leaves its values empty instead of failing the
/// harvest; output that is not a property list raises the parser's error.
std::optional<boost::property_tree::ptree> ToolPropertyList(const std::string& output, const std::string& rootPath);

}  // namespace Korvel::CORE
