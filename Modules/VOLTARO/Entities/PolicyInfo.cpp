#include "Modules/VOLTARO/Entities/PolicyInfo.h"

#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Modules/VOLTARO/Entities/PolicyFields.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>

#include <iterator>

namespace Korvel::Voltaro {

using boost::property_tree::ptree;

namespace {

/// The child at the path when it exists and has children of its own.
const ptree* Section(const ptree& tree, const char* path) {
    const auto child = tree.get_child_optional(path);
    if (!child || child->empty()) return nullptr;
    return &*child;
}

}  // namespace

PolicyInfo::PolicyInfo(std::istream& stream) {
    ptree tree;
    try {
        const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        Korvel::Common::NestingLimit::ReadJson(text, tree);
        id = PolicyFields::NumberOr<std::int32_t>(tree, "id", 1);
        version = PolicyFields::NumberOr<std::int32_t>(tree, "version", 1);
        platform = PolicyFields::TextOr(tree, "platform");
        name = ToUtf8(PolicyFields::TextOr(tree, "name"));
        creationDate = PolicyFields::NumberOr<std::uint64_t>(tree, "creationDate", 0);
        updateDate = PolicyFields::NumberOr<std::uint64_t>(tree, "updateDate", 0);
    } catch (const boost::property_tree::json_parser_error& error) {
        KLOG_ERR(boost::format("Cannot read the policy file %s") % error.what());
        return;
    } catch (const boost::property_tree::ptree_error& error) {
        KLOG_ERR(boost::format("Cannot parse the policy file %s") % error.what());
        return;
    } catch (...) {
        KLOG_ERR("Unknown error while reading policy file");
        return;
    }
    if (!SetEnergyPolicies(tree)) KLOG_INF("There are no energy policies for this machine");
    if (!SetExecutionPolicies(tree)) KLOG_INF("There are no Software policies for this machine");
    if (!SetRestrictionPolicies(tree)) KLOG_INF("There are no device Restrictions  policies for this machine");
}

PolicyInfo::PolicyInfo(const PolicyInfo& other)
    : id(other.id),
      version(other.version),
      creationDate(other.creationDate),
      updateDate(other.updateDate),
      platform(other.platform),
      name(other.name),
      energyPlans(other.energyPlans),
      forbiddenPrograms(
          other.forbiddenPrograms ? std::make_unique<ForbiddenProgramsPolicyInfo>(*other.forbiddenPrograms) : nullptr),
      restrictions(other.restrictions ? std::make_unique<RestrictionsInfo>(*other.restrictions) : nullptr) {}

PolicyInfo& PolicyInfo::operator=(const PolicyInfo& other) {
    if (this != &other) {
        PolicyInfo copy(other);
        *this = std::move(copy);
    }
    return *this;
}

bool PolicyInfo::SetEnergyPolicies(const ptree& tree) {
    const ptree* plans = Section(tree, "settings.energy.energyPlan");
    if (plans == nullptr) {
        KLOG_DBG("<< received empty energy plans...");
        return false;
    }
    for (const auto& [key, child] : *plans) {
        EnergyPlanPolicyInfo plan(child);
        plan.policyId = id;
        energyPlans.push_back(std::move(plan));
    }
    return true;
}

bool PolicyInfo::SetExecutionPolicies(const ptree& tree) {
    const ptree* section = Section(tree, "settings.forbiddenPrograms");
    if (section == nullptr) {
        KLOG_DBG(" << received empty execution policies...");
        return false;
    }
    forbiddenPrograms = std::make_unique<ForbiddenProgramsPolicyInfo>(*section);
    return true;
}

bool PolicyInfo::SetRestrictionPolicies(const ptree& tree) {
    const ptree* section = Section(tree, "settings.restrictions");
    if (section == nullptr) {
        KLOG_DBG(" << received empty hardware restrictions...");
        return false;
    }
    restrictions = std::make_unique<RestrictionsInfo>(*section);
    return true;
}

PolicyInfo::operator ptree() const {
    ptree tree;
    tree.put("id", id);
    tree.put("version", version);
    tree.put("creationDate", creationDate);
    tree.put("updateDate", updateDate);
    tree.put("platform", platform);
    tree.put("name", name);
    if (!energyPlans.empty()) {
        ptree array;
        for (const auto& plan : energyPlans) array.push_back({"", static_cast<ptree>(plan)});
        tree.add_child("settings.energy.energyPlan", array);
    }
    if (forbiddenPrograms) tree.add_child("settings.forbiddenPrograms", static_cast<ptree>(*forbiddenPrograms));
    if (restrictions) tree.add_child("settings.usbStorage", static_cast<ptree>(*restrictions));
    return tree;
}

std::ostream& operator<<(std::ostream& out, const PolicyInfo& policy) {
    boost::property_tree::write_json(out, static_cast<ptree>(policy), true);
    return out;
}

}  // namespace Korvel::Voltaro
