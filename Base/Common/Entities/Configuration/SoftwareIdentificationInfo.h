#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <iosfwd>
#include <string>

namespace Korvel::Common {

/// One program to meter: product, version and executable file name.
class SoftwareIdentificationInfo {
public:
    std::string product;
    std::string version;
    std::string exeFileName;

    SoftwareIdentificationInfo() = default;
    /// A record of the three texts.
    SoftwareIdentificationInfo(std::string product, std::string version, std::string exeFileName);
    SoftwareIdentificationInfo(const SoftwareIdentificationInfo&) = default;
    SoftwareIdentificationInfo& operator=(const SoftwareIdentificationInfo&) = default;
    virtual ~SoftwareIdentificationInfo() = default;

    /// Replaces the three texts (empty when missing).
    SoftwareIdentificationInfo& operator=(const boost::property_tree::ptree& tree);
    /// The record's tree.
    operator boost::property_tree::ptree() const;
    bool operator==(const SoftwareIdentificationInfo& other) const = default;
};

/// Prints the record as compact JSON.
std::ostream& operator<<(std::ostream& out, const SoftwareIdentificationInfo& software);

}  // namespace Korvel::Common
