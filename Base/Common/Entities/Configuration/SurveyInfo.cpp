#include "Base/Common/Entities/Configuration/SurveyInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Util/PtreeFunctions.h"

#include <ostream>

namespace Korvel::Common {

using namespace ConfigurationPtree;

SurveyInfo& SurveyInfo::operator=(const boost::property_tree::ptree& tree) {
    desktop = ReadTrueFlag(tree, "desktop", desktop);
    server = ReadTrueFlag(tree, "server", server);
    laptop = ReadTrueFlag(tree, "laptop", laptop);
    return *this;
}

SurveyInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("desktop", BoolText(desktop));
    tree.put("server", BoolText(server));
    tree.put("laptop", BoolText(laptop));
    return tree;
}

std::ostream& operator<<(std::ostream& out, const SurveyInfo& survey) { return out << Serialize(survey); }

}  // namespace Korvel::Common
