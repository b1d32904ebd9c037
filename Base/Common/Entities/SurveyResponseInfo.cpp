#include "Base/Common/Entities/SurveyResponseInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"

namespace Korvel::Common {

using namespace ConfigurationPtree;

SurveyResponseInfo& SurveyResponseInfo::operator=(const boost::property_tree::ptree& tree) {
    showAdditionalFieldsSurvey = GetOr<bool>(tree, "showAdditionalFieldsSurvey", false);
    pageUrl = GetOr<std::string>(tree, "pageUrl", "");
    return *this;
}

}  // namespace Korvel::Common
