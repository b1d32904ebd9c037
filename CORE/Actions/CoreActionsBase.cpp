#include "CORE/Actions/CoreActionsBase.h"

#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "CORE/Business/IConfigurationManager.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"
#include "CORE/ModuleSystem/IModuleValidator.h"

#include <boost/format.hpp>

#include <array>
#include <string_view>

namespace Korvel::CORE {

namespace {

/// A request a user process may send to the service: product, action and, where the request carries
/// one, the name of its parameter (empty: any name).
struct UserProcessRequest {
    std::int32_t productCode;
    std::int32_t actionCode;
    std::string_view parameterName;
};

/// Everything the user processes send to the service. A message outside this table would run as
/// root whatever the user process asked for (self-update, uninstall, log upload), so it is dropped.
/// Add a row with the user-process message that needs it.
constexpr std::array<UserProcessRequest, 5> USER_PROCESS_REQUESTS{{
    {0, 514, ""},                          // keep-alive
    {30, 32018, "authorizationResponse"},  // remote-control consent answer
    {8, 8511, "QuestionResponse"},         // answer to a question shown to the user
    {1, 1066, "truncateNetDrivesTable"},   // the user's network drives: start of a new list
    {1, 32001, "getNetworkDrives"},        // the user's network drives: one entry
}};

}  // namespace

CoreActionsBase::CoreActionsBase(std::weak_ptr<Common::ModuleDependencies> dependencies,
                                 std::shared_ptr<ICoreCommunicationSystem> communicationSystem,
                                 const ActionMapper& mapper, std::weak_ptr<IConfigurationManager> configurationManager)
    : ActionPerformerBase(AGENT, mapper, std::move(dependencies)),
      _configurationManager(std::move(configurationManager)),
      _coreCommunicationSystem(std::move(communicationSystem)) {
    auto manager = std::shared_ptr<IConfigurationManager>(_configurationManager);  // throws when gone
    _configuration = manager->GetCopy();
    if (_coreCommunicationSystem) {
        _ipcReceiver = std::make_shared<IpcReceiver>();
        _ipcReceiver->group = this;
        _coreCommunicationSystem->RegisterCallback(std::function<void(const Common::IPCMessage&, std::uint64_t)>(
            [receiver = _ipcReceiver](const Common::IPCMessage& message, std::uint64_t senderSessionId) {
                std::lock_guard lock(receiver->mutex);
                if (receiver->group) receiver->group->OnNewIPCMessage(message, senderSessionId);
            }));
    }
}

CoreActionsBase::~CoreActionsBase() {
    KLOG_DET("<<");
    if (_ipcReceiver) {
        // Waits for a message being handled on an endpoint thread; later ones reach nothing.
        std::lock_guard lock(_ipcReceiver->mutex);
        _ipcReceiver->group = nullptr;
    }
}

void CoreActionsBase::SetModuleValidator(std::shared_ptr<IModuleValidator> validator) {
    KLOG_DBG("!");
    std::lock_guard lock(_validatorMutex);
    _moduleValidator = std::move(validator);
}

std::shared_ptr<IModuleValidator> CoreActionsBase::ModuleValidator() const {
    std::lock_guard lock(_validatorMutex);
    return _moduleValidator;
}

bool CoreActionsBase::IsAcceptedFromUserProcess(const Common::IPCMessage& message) {
    for (const auto& request : USER_PROCESS_REQUESTS) {
        if (request.productCode == message.productCode && request.actionCode == message.actionCode &&
            (request.parameterName.empty() || request.parameterName == message.paramName))
            return true;
    }
    return false;
}

void CoreActionsBase::OnNewIPCMessage(const Common::IPCMessage& message, std::uint64_t senderSessionId) {
    KLOG_DET(">>");
    if (message.actionCode == 0) {
        KLOG_ERR("Invalid parameter in IPC Message");
        return;
    }
    // In the user process every message comes from the root service (the IPC endpoint admits no
    // other sender): the table of user-process requests guards the service only.
    const auto dependencies = _moduleDependencies.lock();
    const bool fromService = dependencies && dependencies->codeMode == Common::USER_MODE;
    if (!fromService && !IsAcceptedFromUserProcess(message)) {
        KLOG_ERR(boost::format("IPC message refused: product %1% action %2% is not accepted from a user process") %
                 message.productCode % message.actionCode);
        return;
    }
    const auto parameters = GetParametes(message, senderSessionId);
    const auto module = GetModule(message);
    if (module.expired()) {
        KLOG_ERR(
            boost::format("Can't get module for Product Code: %1%(%2%) and Action code: %3%. Action will not Run") %
            GetModuleName(static_cast<unsigned>(message.productCode)) % message.productCode % message.actionCode);
        return;
    }
    RunAction(module, static_cast<unsigned int>(message.actionCode), parameters);
    KLOG_DET("<<");
}

Common::ActionParameters CoreActionsBase::GetParametes(const Common::IPCMessage& message,
                                                       std::uint64_t senderSessionId) {
    Common::ActionParameters parameters;
    parameters.Set(message.paramName, WxStringFromStdString(message.paramValue));
    // Set last: a message whose own parameter has this name cannot pose as another session.
    parameters.Set<std::uint64_t>(Common::COMMON_PARAMETER_IPC_SENDER_SESSION, senderSessionId);
    return parameters;
}

std::weak_ptr<Common::IModule> CoreActionsBase::GetModule(const Common::IPCMessage& message) const {
    if (message.productCode == AGENT) {
        KLOG_DET("New message for core");
        return _coreModule;
    }
    KLOG_DET("New message for a module ");
    auto validator = ModuleValidator();
    if (!validator) return {};
    return validator->GetValidModule(static_cast<ProductCodes>(message.productCode));
}

void CoreActionsBase::RunAction(const std::weak_ptr<Common::IModule>& weakModule, unsigned int actionCode,
                                const Common::ActionParameters& parameters) {
    auto module = weakModule.lock();
    auto actionSystem = _actionSystem.lock();
    if (!module || !actionSystem) {
        KLOG_ERR("Unable to use action system or module is invalid");
        return;
    }
    const auto action = module->GetAction(actionCode, parameters);
    const bool hasFunction = static_cast<bool>(action.GetFunction());
    KLOG_DET(boost::format("About to run action from ipc message actionCode=%d, actionId=%d, hasFunction=%s") %
             actionCode % action.GetActionId() % (hasFunction ? "1" : "0"));
    if (hasFunction) actionSystem->RunActionAsync(action);
}

}  // namespace Korvel::CORE
