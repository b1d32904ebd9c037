#pragma once

#include "Base/Common/Entities/GatewayInfo.h"
#include "Base/Common/Entities/RemoteFileStatus.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"

#include <memory>
#include <vector>

namespace Korvel::Helvio {

/// One refresh of the remote-support gateway list from the server.
class Gateways {
public:
    explicit Gateways(std::weak_ptr<Korvel::Common::ICommunicationSystem> communicationSystem)
        : _communicationSystem(std::move(communicationSystem)) {}

    /// The server's status of its gateway list (Unknown when the communication system is gone).
    Korvel::Common::RemoteFileStatus UpdateRequired() const;
    /// Downloads the list and stores its gateway when it is valid; false when nothing could be
    /// downloaded. Throws the JSON reader's error when the text is not JSON.
    bool Update() const;
    /// The stored gateways.
    std::vector<Korvel::Common::GatewayInfo> GetGetways() const;

private:
    std::weak_ptr<Korvel::Common::ICommunicationSystem> _communicationSystem;
};

}  // namespace Korvel::Helvio
