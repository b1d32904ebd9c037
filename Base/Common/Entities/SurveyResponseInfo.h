#pragma once

#include "Base/Common/Entities/IRestResponse.h"

#include <string>

namespace Korvel::Common {

/// The server's answer about the inventory-completion survey.
class SurveyResponseInfo : public IRestResponse {
public:
    bool showAdditionalFieldsSurvey = false;
    std::string pageUrl;

    /// Reads "showAdditionalFieldsSurvey" (false when missing or bad) and "pageUrl" (empty when missing).
    SurveyResponseInfo& operator=(const boost::property_tree::ptree& tree) override;
};

}  // namespace Korvel::Common
