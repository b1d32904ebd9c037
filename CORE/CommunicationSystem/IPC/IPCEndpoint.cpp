#include "CORE/CommunicationSystem/IPC/IPCEndpoint.h"

#include "CORE/CommunicationSystem/IPC/IPCCore.h"
#include "CORE/CommunicationSystem/IPC/IPCUser.h"

namespace Korvel::CORE {

std::shared_ptr<Common::ICommunicationIPC> CreateIPCEndpoint(Common::CodeModes mode, IPCMessageCallback onMessage,
                                                             IPCSessionCallback onNewSession) {
    if (mode == Common::USER_MODE) return std::make_shared<IPCUser>(std::move(onMessage));
    return std::make_shared<IPCCore>(std::move(onMessage), std::move(onNewSession));
}

}  // namespace Korvel::CORE
