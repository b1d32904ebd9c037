#include "Base/Common/Entities/Configuration/ScheduleInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Util/PtreeFunctions.h"

#include <ostream>

namespace Korvel::Common {

using namespace ConfigurationPtree;

ScheduleInfo& ScheduleInfo::operator=(const boost::property_tree::ptree& tree) {
    period = std::chrono::seconds(GetOr<std::int32_t>(tree, "period", 0));
    startTime = std::chrono::sys_seconds(
        std::chrono::seconds(static_cast<std::chrono::seconds::rep>(GetOr<std::uint64_t>(tree, "startTime", 0))));
    return *this;
}

ScheduleInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("period", std::to_string(static_cast<std::uint64_t>(period.count())));
    tree.put("startTime", std::to_string(static_cast<std::uint64_t>(startTime.time_since_epoch().count())));
    return tree;
}

std::ostream& operator<<(std::ostream& out, const ScheduleInfo& schedule) { return out << Serialize(schedule); }

}  // namespace Korvel::Common
