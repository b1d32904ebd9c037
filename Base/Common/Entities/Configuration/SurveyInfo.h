#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <iosfwd>

namespace Korvel::Common {

/// Which kinds of computer the completion survey asks about ("additionalSurveyFields").
class SurveyInfo {
public:
    bool laptop = false;
    bool server = false;
    bool desktop = false;

    /// Sets each flag whose key reads as true; throws ptree_bad_data for a flag that is not a boolean.
    SurveyInfo& operator=(const boost::property_tree::ptree& tree);
    /// The record's tree ("desktop", "server", "laptop").
    operator boost::property_tree::ptree() const;
    bool operator==(const SurveyInfo& other) const = default;
};

/// Prints the record as compact JSON.
std::ostream& operator<<(std::ostream& out, const SurveyInfo& survey);

}  // namespace Korvel::Common
