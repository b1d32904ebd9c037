#pragma once

#include "Base/Common/Entities/Configuration/CommunicationsInfo.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"

#include <memory>

namespace Korvel::Helvio {

/// Downloads, verifies and installs the workstation agent when it is not installed yet.
class KontrelAgentConfiguration {
public:
    /// True only when this call downloaded and installed the agent. The installer runs only from
    /// an https download URL and, when the server published a digest, only with that digest.
    static bool ConfigureKontrelAgent(const Korvel::Common::CommunicationsInfo& communications,
                                      const std::shared_ptr<Korvel::Common::ICommunicationSystem>& communication);
};

}  // namespace Korvel::Helvio
