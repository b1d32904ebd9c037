#include "CORE/CommunicationSystem/IPC/IPCEndpoint.h"

#include <stdexcept>

namespace Korvel::CORE {

std::shared_ptr<Common::ICommunicationIPC> CreateIPCEndpoint(Common::CodeModes, IPCMessageCallback,
                                                             IPCSessionCallback) {
    throw std::logic_error("The IPC endpoint is not part of this program yet");
}

}  // namespace Korvel::CORE
