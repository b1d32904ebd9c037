#include "CORE/CommunicationSystem/CommunicationSystem.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/CommunicationSystem/Client/IClientManager.h"

#include <boost/format.hpp>

#include <stdexcept>

namespace Korvel::CORE {

// ---------------------------------------------------------------------------------------------- IPC

bool CommunicationSystem::IPCSendMessage(const Common::IPCMessage& message, unsigned long long sessionId) {
    return _IPCClient->IPCSendMessage(message, sessionId);
}

std::map<std::uint64_t, Common::IPCSessionData> CommunicationSystem::GetUsersList() {
    return _IPCClient->GetUsersList();
}

void CommunicationSystem::DispatchIPCMessage(const Common::IPCMessage& message, std::uint64_t senderSessionId) {
    KLOG_DET(">>");
    if (const auto callback = Stored(_onIPCMessage))
        callback(message, senderSessionId);
    else
        KLOG_ERR("Unable to rise IPCMessage from communication system, no body handle the event");
    KLOG_DET("<<");
}

void CommunicationSystem::DispatchNewSession(std::uint64_t sessionId) {
    if (const auto callback = Stored(_onNewSession))
        callback(sessionId);
    else
        KLOG_ERR(boost::format("Unable to rise NewSession %1% from communication system, no body handle the event") %
                 sessionId);
}

// ---------------------------------------------------------------------------------------------- callbacks

template <typename Function>
void CommunicationSystem::Store(Function& member, Function callback, const char* line) {
    {
        std::lock_guard lock(_callbackMutex);
        member = std::move(callback);
    }
    KLOG_INF(line);
}

void CommunicationSystem::RegisterCallback(std::function<void(bool accepted)> callback) {
    Store(_onAgentRegisterCallback, std::move(callback), "AgentRegisterCallback registered");
}

void CommunicationSystem::RegisterCallback(
    std::function<void(const Common::IPCMessage& message, std::uint64_t senderSessionId)> callback) {
    Store(_onIPCMessage, std::move(callback), "IPCCallback registered");
}

void CommunicationSystem::RegisterCallback(TaskCallback callback) {
    Store(_onNewNotify, std::move(callback), "NewNotifyCallback registered");
}

void CommunicationSystem::RegisterCallback(InstallerCallback callback) {
    Store(_onNewInstaller, std::move(callback), "NewInstallerCallback registered");
}

void CommunicationSystem::RegisterCallback(std::function<void()> callback) {
    Store(_onNewSendAsyncProcessMessage, std::move(callback), "NewSendAsyncProcessMessageCallback registered");
}

void CommunicationSystem::RegisterNewSessionCallback(std::function<void(std::uint64_t sessionId)> callback) {
    Store(_onNewSession, std::move(callback), "NewSessionCallback registered");
}

void CommunicationSystem::RegisterDeprovisionNotification(std::function<void()> callback) {
    KLOG_DBG("AgentDeprovisionedCallback registered");
    {
        std::lock_guard lock(_callbackMutex);
        _onDeprovisioned = callback;
    }
    if (_clientManager) _clientManager->SetDeprovisionedCallback(std::move(callback));
}

void CommunicationSystem::RiseCallbackAgentRegister(bool accepted) {
    const auto callback = Stored(_onAgentRegisterCallback);
    if (!callback) {
        KLOG_ERR("Unable to rise _onAgentRegisterCallback from communication system, no body handle the event");
        throw std::logic_error("Empty functor value changed callback");
    }
    callback(accepted);
}

void CommunicationSystem::OnRegisterAnswer(const RegisterResponse& answer) {
    KLOG_DET(">>");
    if (answer.status.value_or(false)) {
        KLOG_INF("Register result from server = true");
        if (!_firstRegistration.load()) RefreshChannels(answer);
        _firstRegistration = false;
        RiseCallbackAgentRegister(true);
    } else {
        KLOG_INF("Register result from server = false");
        KLOG_WRN("Bloking agent clients (Mqtt or Iot) because the agente can not register");
        BlockedClients(true);
        RiseCallbackAgentRegister(false);
    }
    KLOG_DET("<<");
}

}  // namespace Korvel::CORE
