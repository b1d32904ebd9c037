#pragma once

#include "Base/Common/DataAccess/JSON.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <string>

namespace Korvel::Tabulo::RecordDates {

/// The seconds of a document date at `key` (milliseconds, truncated toward zero); 0 when the key
/// is missing or its text is not a whole decimal number in range.
std::int64_t SecondsFromTree(const boost::property_tree::ptree& tree, const std::string& key);

/// A date held in seconds as the document writes it: a JSON integer of milliseconds.
json::JSON MillisecondsJson(std::int64_t seconds);

}  // namespace Korvel::Tabulo::RecordDates
