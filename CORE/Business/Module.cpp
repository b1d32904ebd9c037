#include "CORE/Business/Module.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/Actions/CoreActionsBase.h"
#include "CORE/ModuleSystem/IModuleValidator.h"

#include <stdexcept>

namespace Korvel::CORE {

Module::Module(std::weak_ptr<Common::ModuleDependencies> dependencies, Common::CodeModes codeMode,
               std::weak_ptr<IConfigurationManager> configurationManager, GroupFactory groupFactory)
    : ActionPerformerBase(
          AGENT,
          [this](unsigned int actionCode, const Common::ActionParameters& parameters) {
              return GetAction(actionCode, parameters);
          },
          std::move(dependencies)),
      _moduleCodeMode(codeMode),
      _configurationManager(std::move(configurationManager)),
      _groupFactory(std::move(groupFactory)) {
    KLOG_DBG("!");
}

Module::~Module() {
    KLOG_DET(">>");
    for (auto& group : _actionGroups) group.reset();
    KLOG_INF("Deleting Core Module");
    {
        std::lock_guard lock(_validatorMutex);
        _moduleValidator.reset();
    }
    KLOG_DET("<<");
}

void Module::InitalizeActions(std::weak_ptr<Common::IModule> self,
                              std::shared_ptr<ICoreCommunicationSystem> communicationSystem) {
    _coreModule = self;
    if (auto dependencies = _moduleDependencies.lock()) dependencies->coreModule = self;
    if (_groupFactory) {
        _actionGroups = _groupFactory(_moduleDependencies, _actionMap, std::move(communicationSystem), _actionMapper,
                                      _configurationManager);
    }
    if (_actionGroups.empty()) {
        KLOG_ERR("Unable to start, there are no actions in the module");
        throw std::logic_error("Unable to start user-mode, there are no actions in the module, check compilation");
    }
}

void Module::SetModuleValidator(std::shared_ptr<IModuleValidator> validator) {
    {
        std::lock_guard lock(_validatorMutex);
        _moduleValidator = validator;
    }
    for (auto& group : _actionGroups) group->SetModuleValidator(validator);
}

std::shared_ptr<IModuleValidator> Module::Validator() const {
    std::lock_guard lock(_validatorMutex);
    return _moduleValidator;
}

Common::ModuleAction Module::GetAction(unsigned int actionCode, const Common::ActionParameters& parameters) {
    auto action = ActionPerformerBase::GetAction(actionCode, parameters, _actionMap);
    if (action.GetFunction()) return action;
    auto validator = Validator();
    if (!validator) return action;
    for (const auto& weakModule : validator->GetValidModules()) {
        auto module = weakModule.lock();
        if (!module) continue;
        auto answer = module->GetAction(actionCode, parameters);
        if (answer.GetFunction()) return answer;
    }
    return action;
}

std::vector<std::string> Module::GetOutputExtensionFiles() {
    KLOG_DET("CORE Module ... GetOutputExtensionFiles : No extensions to register");
    return {};
}

ProductCodes Module::GetProductCode() { return AGENT; }

}  // namespace Korvel::CORE
