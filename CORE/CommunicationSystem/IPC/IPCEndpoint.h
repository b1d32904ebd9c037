#pragma once

#include "Base/Common/Entities/IPCMessage.h"
#include "Base/Common/ModuleSystem/CodeModes.h"
#include "Base/Common/ModuleSystem/ICommunicationIPC.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Korvel::CORE {

/// Called on an endpoint thread with each message received from the other side and the session it
/// came from (IPC_SERVICE_SESSION_ID on the user side: the service).
using IPCMessageCallback = std::function<void(const Common::IPCMessage& message, std::uint64_t senderSessionId)>;
/// Called on the service side's thread once for each user session that registered and passed the
/// checks (a re-registration of a known session raises it again).
using IPCSessionCallback = std::function<void(std::uint64_t sessionId)>;

/// The IPC endpoint of a core process with the default queue names and times: the service side in
/// service mode, the user side in user-process mode. `onNewSession` is used by the service side only.
std::shared_ptr<Common::ICommunicationIPC> CreateIPCEndpoint(Common::CodeModes mode, IPCMessageCallback onMessage,
                                                             IPCSessionCallback onNewSession = {});

}  // namespace Korvel::CORE
