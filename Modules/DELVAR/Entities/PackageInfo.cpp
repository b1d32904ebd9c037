#include "Modules/DELVAR/Entities/PackageInfo.h"

#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

namespace Korvel::Delvar {

namespace {

constexpr const char* NULL_TEXT = "null";

// The value of `key` unless it is absent or the text "null".
std::string UnlessNull(const boost::property_tree::ptree& tree, const char* key) {
    const auto value = tree.get_optional<std::string>(key);
    return value && *value != NULL_TEXT ? *value : std::string();
}

std::int64_t UnixSeconds(PackageInfo::TimePoint time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace

PackageInfo::PackageInfo(const boost::property_tree::ptree& tree) {
    id = tree.get<std::int64_t>("id", 0);
    order = tree.get<std::int64_t>("order", 0);
    name = tree.get<std::string>("name", "");
    executable = tree.get<bool>("executable", true);
    outputFile = UnlessNull(tree, "outputFile");
    if (const auto value = tree.get_optional<std::string>("command")) command = *value;
    packageActionType = tree.get<std::int32_t>("packageActionType", EXECUTION);
    packageType = tree.get<std::int32_t>("packageType", -1);
    destinationPath = UnlessNull(tree, "destinationPath");
    description = tree.get<std::string>("description", "");

    if (description.empty()) {
        KLOG_DBG(boost::format("Description field is empty for package ID: %1%") % id);
    } else if (packageType == LIGHT_PATCH) {
        // A light patch names its patch in a JSON description.
        const std::string text = std::move(description);
        description.clear();
        try {
            boost::property_tree::ptree patch;
            Korvel::Common::NestingLimit::ReadJson(text, patch);
            description = patch.get<std::string>("patch_external_id", "");
        } catch (const boost::property_tree::json_parser_error& error) {
            KLOG_ERR(boost::format("Error parsing description: %1%") % error.what());
        }
    }
}

PackageInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("id", id);
    tree.put("status", status);
    tree.put("executionStart", UnixSeconds(startTime));
    tree.put("executionFinish", UnixSeconds(startTime));
    tree.put("errorMessage", errorMessage);
    return tree;
}

}  // namespace Korvel::Delvar
