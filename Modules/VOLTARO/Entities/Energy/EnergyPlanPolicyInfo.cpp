#include "Modules/VOLTARO/Entities/Energy/EnergyPlanPolicyInfo.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Base/Common/Util/PtreeFunctions.h"
#include "Modules/VOLTARO/Entities/PolicyFields.h"

#include <ostream>

namespace Korvel::Voltaro {

using boost::property_tree::ptree;

EnergyPlanPolicyInfo::EnergyPlanPolicyInfo(const ptree& node) {
    try {
        id = PolicyFields::RequiredNumber<std::uint16_t>(node, "id");
        name = ToUtf8(PolicyFields::RequiredText(node, "name"));
        description = ToUtf8(PolicyFields::RequiredText(node, "description"));
        std::int32_t position = 0;
        for (const auto& [key, child] : node.get_child("energyAction")) {
            ActionInfo action(child);
            action.id = ++position;
            action.planId = static_cast<std::int32_t>(id);
            actions.push_back(std::move(action));
        }
        for (const auto& [key, child] : node.get_child("scheduler")) {
            ScheduleInfo entry(child);
            entry.planId = static_cast<std::int32_t>(id);
            schedule.push_back(entry);
        }
    } catch (const std::exception&) {
        KLOG_ERR("The policies file contains an invalid structure! finishing...");
    }
}

EnergyPlanPolicyInfo::operator ptree() const {
    ptree tree;
    tree.put("id", id);
    tree.put("name", name);
    tree.put("description", description);
    ptree actionArray;
    for (const auto& action : actions) actionArray.push_back({"", static_cast<ptree>(action)});
    tree.add_child("energyAction", actionArray);
    ptree scheduleArray;
    for (const auto& entry : schedule) scheduleArray.push_back({"", static_cast<ptree>(entry)});
    tree.add_child("scheduler", scheduleArray);
    return tree;
}

std::ostream& operator<<(std::ostream& out, const EnergyPlanPolicyInfo& plan) {
    return out << Serialize(static_cast<ptree>(plan));
}

}  // namespace Korvel::Voltaro
