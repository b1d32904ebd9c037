#pragma once

#include "Base/Common/Entities/Configuration/CommunicationsInfo.h"

namespace Korvel::Common {

/// The process-wide communication-node state that fills the in-memory texts of the
/// communication settings: the configured server address, the node URL and the tenant alias.
class ICommunicationLoader {
public:
    virtual ~ICommunicationLoader() = default;
    /// Keeps a copy of the settings; records their server address in use as the configured
    /// server address and looks up the node URL and tenant alias stored for it.
    virtual void Set(const CommunicationsInfo& info) = 0;
    /// A copy of the settings, with the node URL as the server address in use when one is known.
    virtual CommunicationsInfo GetCurrentInfo() = 0;
};

}  // namespace Korvel::Common
