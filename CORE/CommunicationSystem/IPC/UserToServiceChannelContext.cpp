#include "CORE/CommunicationSystem/IPC/UserToServiceChannelContext.h"

namespace Korvel::CORE {

UserToServiceChannelContext::UserToServiceChannelContext(const IPCRegisterMessage& registration,
                                                         Common::IPCSessionData session)
    : registration(registration),
      session(std::move(session)),
      processId(registration.processId),
      ownerUid(static_cast<std::uint32_t>(this->session.userId)) {}

std::string UserToServiceChannelContext::ToString() const {
    return " Registered SessionId " + std::to_string(registration.sessionId) + " UserName " + session.userName +
           " UserProcessPid " + std::to_string(processId.load()) + " UserProcessPath " + session.processPath.string() +
           " UserId " + std::to_string(session.userId);
}

}  // namespace Korvel::CORE
