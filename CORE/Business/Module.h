#pragma once

#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "CORE/Business/ICoreModule.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Korvel::CORE {

class CoreActionsBase;
class IConfigurationManager;

/// The core's own module (product 0): owns the core's action groups and routes an action code to
/// the core's handler first, then to the valid plug-in modules in the module gate's order.
class Module : public ICoreModule, public Common::ActionPerformerBase {
public:
    /// Builds the groups of the process: the service's (`CreateServiceActionGroups`) or the user
    /// program's, given by the core's factory of that program.
    using GroupFactory = std::function<std::vector<std::unique_ptr<CoreActionsBase>>(
        std::weak_ptr<Common::ModuleDependencies>, ActionMap&, std::shared_ptr<ICoreCommunicationSystem>,
        const ActionMapper&, std::weak_ptr<IConfigurationManager>)>;

    /// Throws std::bad_weak_ptr when the dependencies are gone.
    Module(std::weak_ptr<Common::ModuleDependencies> dependencies, Common::CodeModes codeMode,
           std::weak_ptr<IConfigurationManager> configurationManager, GroupFactory groupFactory = {});
    ~Module() override;

    /// Makes the module the dependencies' core module and builds the groups;
    /// throws std::logic_error when no group exists afterwards.
    void InitalizeActions(std::weak_ptr<Common::IModule> self,
                          std::shared_ptr<ICoreCommunicationSystem> communicationSystem) override;
    void SetModuleValidator(std::shared_ptr<IModuleValidator> validator) override;

    Common::ModuleAction GetAction(unsigned int actionCode, const Common::ActionParameters& parameters) override;
    std::vector<std::string> GetOutputExtensionFiles() override;
    ProductCodes GetProductCode() override;

private:
    std::shared_ptr<IModuleValidator> Validator() const;

    ActionMap _actionMap;
    std::vector<std::unique_ptr<CoreActionsBase>> _actionGroups;
    mutable std::mutex _validatorMutex;
    std::shared_ptr<IModuleValidator> _moduleValidator;
    Common::CodeModes _moduleCodeMode;
    std::weak_ptr<IConfigurationManager> _configurationManager;
    GroupFactory _groupFactory;
};

}  // namespace Korvel::CORE
