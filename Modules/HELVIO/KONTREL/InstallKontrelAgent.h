#pragma once

#include "Base/Common/Entities/Configuration/CommunicationsInfo.h"

#include <filesystem>
#include <string>

namespace Korvel::Helvio {

/// The workstation agent's installation for one set of communication settings.
class InstallKontrelAgent {
public:
    explicit InstallKontrelAgent(const Korvel::Common::CommunicationsInfo& communications)
        : _communications(communications) {}

    /// The stored download URL reduced to scheme, host and written port; empty (logged) without
    /// settings.
    std::string GetUrl() const;
    /// Runs the system installer on the package, then the agent's configuration script pointed at
    /// GetUrl() + "/Dexmon"; true when the workstation application is present afterwards.
    bool InstallAgent(const std::string& packagePath) const;

private:
    const Korvel::Common::CommunicationsInfo& _communications;
};

}  // namespace Korvel::Helvio
