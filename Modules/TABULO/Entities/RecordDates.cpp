#include "Modules/TABULO/Entities/RecordDates.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"

#include <chrono>

namespace Korvel::Tabulo::RecordDates {

std::int64_t SecondsFromTree(const boost::property_tree::ptree& tree, const std::string& key) {
    const auto milliseconds = Common::ConfigurationPtree::GetOr<std::int64_t>(tree, key, 0);
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::milliseconds(milliseconds)).count();
}

json::JSON MillisecondsJson(std::int64_t seconds) {
    // Counted in milliseconds directly: every date read back (milliseconds / 1000) fits again.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(seconds)).count();
}

}  // namespace Korvel::Tabulo::RecordDates
