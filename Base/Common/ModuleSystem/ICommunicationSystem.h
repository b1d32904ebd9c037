#pragma once

#include "Base/Common/ModuleSystem/ICommunicationIPC.h"
#include "Base/Common/ModuleSystem/IFileProvider.h"

namespace Korvel::Common {

class ProcessMessageRequest;
class ProcessMessageResponse;

/// The core's link to the server and to the user processes. In the user process every server
/// operation throws std::logic_error "error user-mode cannot perform this operation".
class ICommunicationSystem : public IFileProvider, public ICommunicationIPC {
public:
    ~ICommunicationSystem() override = default;
    /// Queues the message for the server and returns at once.
    virtual void SendAsyncProcessMessage(ProcessMessageRequest& request) = 0;
    /// Sends the message and waits; true when the server answered (the reply is in `response`).
    virtual bool SendProcessMessage(const ProcessMessageRequest& request, ProcessMessageResponse& response) = 0;
    /// Whether a push channel to the server is connected.
    virtual bool IsConnectedToMessaging() = 0;
};

}  // namespace Korvel::Common
