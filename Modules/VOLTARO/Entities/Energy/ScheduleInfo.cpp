#include "Modules/VOLTARO/Entities/Energy/ScheduleInfo.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/PtreeFunctions.h"
#include "Modules/VOLTARO/Entities/PolicyFields.h"

#include <boost/algorithm/string.hpp>

#include <array>
#include <ostream>

namespace Korvel::Voltaro {

ScheduleInfo::ScheduleInfo(const boost::property_tree::ptree& node) {
    try {
        weekday = GetDay(PolicyFields::RequiredText(node, "day"));
        hour = PolicyFields::NumberOr<std::uint8_t>(node, "hour", 0);
        planId = PolicyFields::NumberOr<std::uint16_t>(node, "planId", 1);
    } catch (const std::exception&) {
        KLOG_ERR("Invalid policy file structure, finishing...");
    }
}

ScheduleInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("day", static_cast<unsigned int>(weekday));
    tree.put("hour", static_cast<unsigned int>(hour));
    tree.put("planId", planId);
    return tree;
}

std::uint8_t ScheduleInfo::GetDay(const std::string& text) {
    static constexpr std::array<const char*, 7> DAYS = {"sunday",   "monday", "tuesday", "wednesday",
                                                        "thursday", "friday", "saturday"};
    const std::string day = boost::algorithm::to_lower_copy(boost::algorithm::trim_copy(text));
    for (std::size_t i = 0; i < DAYS.size(); ++i)
        if (day == DAYS[i]) return static_cast<std::uint8_t>(i);
    return 0;
}

std::ostream& operator<<(std::ostream& out, const ScheduleInfo& schedule) {
    return out << Serialize(static_cast<boost::property_tree::ptree>(schedule));
}

}  // namespace Korvel::Voltaro
