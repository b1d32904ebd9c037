#pragma once

#include "Base/Common/Entities/IPCMessage.h"
#include "Base/Common/Entities/IPCSessionData.h"

#include <cstdint>
#include <map>

namespace Korvel::Common {

/// The IPC between the service and the user processes.
class ICommunicationIPC {
public:
    virtual ~ICommunicationIPC() = default;
    /// Delivers the message to that user session (from the service) or to the service (from a
    /// user process); true when it was handed over.
    virtual bool IPCSendMessage(const IPCMessage& message, unsigned long long sessionId) = 0;
    /// The user sessions registered with the service, by session id.
    virtual std::map<std::uint64_t, IPCSessionData> GetUsersList() = 0;
};

}  // namespace Korvel::Common
