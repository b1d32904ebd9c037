#include "Base/Common/Entities/Configuration/SoftwareUsageInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Util/PtreeFunctions.h"

#include <ostream>

namespace Korvel::Common {

using namespace ConfigurationPtree;

SoftwareUsageInfo& SoftwareUsageInfo::operator=(const boost::property_tree::ptree& tree) {
    if (const auto node = tree.get_child_optional("days")) {
        days.clear();
        for (const auto& child : *node)
            if (const auto day = Convert<std::uint8_t>(child.second.data())) days.push_back(*day);
    }
    startHour = GetOr<std::uint8_t>(tree, "startHour", 0);
    stopHour = GetOr<std::uint8_t>(tree, "stopHour", 0);
    type = static_cast<SoftwareUsageType>(GetOr<std::uint8_t>(tree, "type", 0));
    idleDetection = GetOr<bool>(tree, "idleDetection", false);
    if (const auto minutes = GetOptional<std::uint64_t>(tree, "idleTime"))
        idleTime = std::chrono::minutes(static_cast<std::chrono::minutes::rep>(*minutes));
    if (const auto node = tree.get_child_optional("softwareList")) {
        softwareList.clear();
        SoftwareIdentificationInfo software;
        for (const auto& child : *node) {
            software = child.second;
            softwareList.push_back(software);
        }
    }
    return *this;
}

SoftwareUsageInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.add_child("days", GetChildArrayFromVector(days));
    tree.put("startHour", std::to_string(startHour));
    tree.put("stopHour", std::to_string(stopHour));
    tree.put("type", std::to_string(static_cast<std::uint32_t>(type)));
    tree.put("idleDetection", BoolText(idleDetection));
    if (idleTime) tree.put("idleTime", std::to_string(idleTime->count()));
    tree.add_child("softwareList", GetChildArrayFromVector(softwareList));
    return tree;
}

std::ostream& operator<<(std::ostream& out, const SoftwareUsageInfo& usage) { return out << Serialize(usage); }

}  // namespace Korvel::Common
