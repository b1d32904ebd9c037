#pragma once

#include "Base/Common/Entities/IRestRequest.h"

#include <cstdint>

namespace Korvel::Common {

/// Asks the communication node for the current agent installer.
class AgentInstallerRequestInfo : public IRestRequest {
public:
    std::int32_t architectureType = 2;
    std::int32_t platformType = 3;

    /// "architectureType", then "platformType".
    operator boost::property_tree::ptree() const override;
};

}  // namespace Korvel::Common
