#pragma once

#include <boost/property_tree/ptree.hpp>

#include <iosfwd>
#include <string>

namespace Korvel::Voltaro {

/// One forbidden program of a policy ("application" element).
class ApplicationInfo {
public:
    std::string exeFileName;
    std::string path;
    std::string hash;

    ApplicationInfo() = default;
    /// Reads the element; a structure error is logged and the fields read before it are kept.
    explicit ApplicationInfo(const boost::property_tree::ptree& node);

    /// "path", "exeFileName", "hash".
    operator boost::property_tree::ptree() const;
    bool operator==(const ApplicationInfo& other) const = default;
};

/// The tree form as indented JSON.
std::ostream& operator<<(std::ostream& out, const ApplicationInfo& application);

}  // namespace Korvel::Voltaro
