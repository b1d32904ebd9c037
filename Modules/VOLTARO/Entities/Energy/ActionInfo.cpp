#include "Modules/VOLTARO/Entities/Energy/ActionInfo.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Base/Common/Util/PtreeFunctions.h"
#include "Modules/VOLTARO/Entities/PolicyFields.h"

#include <array>
#include <ostream>
#include <utility>

namespace Korvel::Voltaro {

namespace {

constexpr std::array<std::pair<std::int32_t, const char*>, 9> ACTION_TEXTS = {{
    {UnknownAction, "UnknownAction"},
    {TurnOffDisplay, "TurnOffDisplay"},
    {SuspendHD, "SuspendHD"},
    {SuspendAfter, "SuspendAfter"},
    {HibernateAfter, "HibernateAfter"},
    {Shutdown, "Shutdown"},
    {Suspend, "Suspend"},
    {Hibernate, "Hibernate"},
    {Restart, "Restart"},
}};

}  // namespace

ActionInfo::ActionInfo(const boost::property_tree::ptree& node) {
    try {
        actionType = GetAction(PolicyFields::RequiredText(node, "actionType"));
        behavior = GetBehavior(PolicyFields::RequiredText(node, "behavior"));
        waitTime = PolicyFields::RequiredNumber<std::uint16_t>(node, "waitTime");
        message = ToUtf8(PolicyFields::TextOr(node, "message"));
    } catch (const std::exception&) {
        KLOG_ERR("Invalid policy file structure");
    }
}

ActionInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("id", id);
    tree.put("actionType", GetActionString(actionType));
    tree.put("behavior", GetBehaviorString(behavior));
    tree.put("message", message);
    tree.put("waitTime", waitTime);
    return tree;
}

std::int32_t ActionInfo::GetAction(const std::string& text) {
    for (const auto& [code, name] : ACTION_TEXTS)
        if (text == name) return code;
    return UnknownAction;
}

std::int32_t ActionInfo::GetBehavior(const std::string& text) {
    if (text == "ByInactivity") return ByInactivity;
    if (text == "ByExecution") return ByExecution;
    return UnknownBehavior;
}

std::string ActionInfo::GetActionString(std::int32_t code) {
    for (const auto& [known, name] : ACTION_TEXTS)
        if (code == known) return name;
    return "UnknownAction";
}

std::string ActionInfo::GetBehaviorString(std::int32_t code) {
    if (code == ByInactivity) return "ByInactivity";
    if (code == ByExecution) return "ByExecution";
    return "UnknownBehavior";
}

std::ostream& operator<<(std::ostream& out, const ActionInfo& action) {
    return out << Serialize(static_cast<boost::property_tree::ptree>(action));
}

}  // namespace Korvel::Voltaro
