#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/PtreeFunctions.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>

#include <cctype>
#include <ostream>
#include <sstream>

namespace Korvel::Common {

using namespace ConfigurationPtree;

AgentConfigurationInfo& AgentConfigurationInfo::operator=(const std::string& text) {
    KLOG_ENTER();
    if (text.empty()) {
        KLOG_ERR("Configuration value is empty");
    } else {
        KLOG_INF((boost::format("Reading json => %1% <=") % MaskForLog(text)).str());
        boost::property_tree::ptree tree;
        NestingLimit::ReadJson(text, tree);
        Create(tree);
    }
    KLOG_EXIT();
    return *this;
}

void AgentConfigurationInfo::Create(const boost::property_tree::ptree& tree) {
    // Read into a copy, so that a rejected profile leaves this record as it was.
    AgentConfigurationInfo read = *this;
    read.profile = GetRequired<std::uint64_t>(tree, "profile");
    read.communication = tree.get_child("communication");
    read.tabulo = GetOptionalObjectFromPtree<TabuloConfigurationInfo>(tree, "tabulo");
    read.patchro = GetOptionalObjectFromPtree<PatchroConfigurationInfo>(tree, "patchro");
    read.voltaro = GetOptionalObjectFromPtree<VoltaroConfigurationInfo>(tree, "voltaro");
    read.delvar = GetOptionalObjectFromPtree<DelvarConfigurationInfo>(tree, "delvar");
    read.meterix = GetOptionalObjectFromPtree<MeterixConfigurationInfo>(tree, "meterix");
    read.helvio = GetOptionalObjectFromPtree<HelvioConfigurationInfo>(tree, "helvio");
    read.additionalSurveyFields = GetOptionalObjectFromPtree<SurveyInfo>(tree, "additionalSurveyFields");
    if (!read.tabulo) read.tabulo = TabuloConfigurationInfo();
    if (ReadTrueFlag(tree, "showIcon", false)) read.showIcon = true;
    *this = std::move(read);
}

AgentConfigurationInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("profile", std::to_string(profile));
    tree.add_child("communication", static_cast<boost::property_tree::ptree>(communication));
    AddChildIfOptionalHasValue(tree, tabulo, "tabulo");
    AddChildIfOptionalHasValue(tree, patchro, "patchro");
    AddChildIfOptionalHasValue(tree, voltaro, "voltaro");
    AddChildIfOptionalHasValue(tree, delvar, "delvar");
    AddChildIfOptionalHasValue(tree, meterix, "meterix");
    AddChildIfOptionalHasValue(tree, helvio, "helvio");
    AddChildIfOptionalHasValue(tree, additionalSurveyFields, "additionalSurveyFields");
    if (showIcon) tree.put("showIcon", BoolText(*showIcon));
    return tree;
}

std::string AgentConfigurationInfo::MaskForLog(const std::string& text) {
    static const std::string key = "\"proxyPassword\"";
    std::string masked;
    std::size_t copied = 0;
    for (std::size_t hit = text.find(key); hit != std::string::npos; hit = text.find(key, hit)) {
        std::size_t position = hit + key.size();
        while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position]))) ++position;
        if (position >= text.size() || text[position] != ':') {
            hit = position;  // the name as a value, not as a member
            continue;
        }
        ++position;
        while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position]))) ++position;
        const std::size_t valueStart = position;
        if (position < text.size() && text[position] == '"') {
            for (++position; position < text.size() && text[position] != '"'; ++position)
                if (text[position] == '\\') ++position;
            if (position < text.size()) ++position;
        } else {
            while (position < text.size() && text[position] != ',' && text[position] != '}' && text[position] != ']' &&
                   !std::isspace(static_cast<unsigned char>(text[position])))
                ++position;
        }
        masked.append(text, copied, valueStart - copied);
        masked += "\"****\"";
        copied = std::min(position, text.size());
        hit = copied;
    }
    masked.append(text, copied, std::string::npos);
    return masked;
}

std::ostream& operator<<(std::ostream& out, const AgentConfigurationInfo& configuration) {
    return out << Serialize(configuration);
}

}  // namespace Korvel::Common
