#include "Modules/HELVIO/HelvioModule.h"

#include "Base/Common/Configurations/HelvioConfigurationClient.h"
#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/Mac/AgentPlatformSupport.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/HELVIO/Actions/HelvioActions.h"
#include "Modules/HELVIO/Actions/HelvioDownloadPendingTaskActions.h"
#include "Modules/HELVIO/KONTREL/KontrelAgentUninstaller.h"
#include "Modules/HELVIO/KONTREL/KontrelInstallationCleaner.h"

namespace Korvel::Helvio {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::ModuleAction;
using Korvel::Common::ModuleDependencies;

namespace {

constexpr const char* DISABLED_TEXT = "Module HELVIO Disable on this platform";

}  // namespace

HelvioModule::HelvioModule(const std::weak_ptr<ModuleDependencies>& dependencies)
    : ActionPerformerBase(
          HELVIO,
          [this](unsigned int actionCode, const ActionParameters& parameters) {
              return this->GetAction(actionCode, parameters);
          },
          dependencies) {
    KLOG_ENTER();
    if (!Korvel::Common::AgentPlatformSupport::IsSupported()) {
        KLOG_WRN(DISABLED_TEXT);
        KontrelInstallationCleaner().Clean();
        KontrelAgentUninstaller::UninstallKontrelAgent();
        KLOG_EXIT();
        return;
    }
    Korvel::Common::Configurations::HelvioConfigurationClient::SetDependencies(
        std::shared_ptr<ModuleDependencies>(dependencies));
    CreateActionRunner(_actions, INIT_ACTION, &HelvioModule::OnInit, this);
    _performers.push_back(std::make_unique<HelvioActions>(dependencies, _actionMapper, _actions));
    _performers.push_back(std::make_unique<HelvioDownloadPendingTaskActions>(dependencies, _actionMapper, _actions));
    KLOG_EXIT();
}

HelvioModule::~HelvioModule() {
    KLOG_ENTER();
    // The table holds handlers bound to the performers: it goes first.
    _actions.clear();
    _performers.clear();
    KLOG_EXIT();
}

ModuleAction HelvioModule::GetAction(unsigned int actionCode, const ActionParameters& parameters) {
    return ActionPerformerBase::GetAction(actionCode, parameters, _actions);
}

std::vector<std::string> HelvioModule::GetOutputExtensionFiles() { return {}; }

ProductCodes HelvioModule::GetProductCode() { return HELVIO; }

ActionResponse HelvioModule::OnInit(ActionParameters& /*parameters*/) {
    KLOG_ENTER();
    if (!Korvel::Common::AgentPlatformSupport::IsSupported()) {
        KLOG_WRN(DISABLED_TEXT);
        return ActionResponse();
    }
    _initialized = true;
    Korvel::Common::AgentData data(_dataBase, "DATA");
    ReplacePeriodicAction(HelvioActions::KONTREL_SETTINGS_ACTION, data, SETTINGS_PERIOD, FIRST_RUN_DELAY);
    ReplacePeriodicAction(HelvioActions::KONTREL_LOCAL_PORT_ACTION, data, LOCAL_PORT_PERIOD, FIRST_RUN_DELAY);
    RunOneShotAction(HelvioActions::KONTREL_RESTART_ACTION, std::chrono::seconds(0), nullptr);
    KLOG_EXIT();
    return ActionResponse();
}

}  // namespace Korvel::Helvio
