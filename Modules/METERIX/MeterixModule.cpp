#include "Modules/METERIX/MeterixModule.h"

#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/METERIX/DataAccess/MeterixDataSource.h"

#include <boost/format.hpp>

#include <chrono>
#include <sstream>

namespace Korvel::Meterix {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::AgentConfigurationInfo;
using Korvel::Common::ModuleAction;
using Korvel::Common::ModuleDependencies;

const std::string MeterixModule::CONFIGURATION_NAME = "METERIX_" + Korvel::Common::COMMON_PARAMETER_CONFIGURATION;

MeterixModule::MeterixModule(const std::weak_ptr<ModuleDependencies>& dependencies)
    : ActionPerformerBase(
          METERIX,
          [this](unsigned int actionCode, const ActionParameters& parameters) {
              return this->GetAction(actionCode, parameters);
          },
          dependencies) {
    KLOG_ENTER();
    KLOG_WRN("Module METERIX Disable on MAC");
}

MeterixModule::~MeterixModule() { KLOG_EXIT(); }

ModuleAction MeterixModule::GetAction(unsigned int actionCode, const ActionParameters& parameters) {
    return ActionPerformerBase::GetAction(actionCode, parameters, _actionMap);
}

std::vector<std::string> MeterixModule::GetOutputExtensionFiles() {
    KLOG_ENTER();
    std::vector<std::string> extensions{".jsonmeterix"};
    KLOG_EXIT();
    return extensions;
}

ProductCodes MeterixModule::GetProductCode() { return METERIX; }

ActionResponse MeterixModule::OnNewConfiguration(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    if (!parameters.Exist(Korvel::Common::COMMON_PARAMETER_CONFIGURATION)) return response;

    // Scoped: a parameter of the wrong type throws out of Get and the lock goes with it.
    std::lock_guard lock(_configurationMutex);
    const auto configuration = parameters.Get<AgentConfigurationInfo>(Korvel::Common::COMMON_PARAMETER_CONFIGURATION);
    if (!configuration.meterix) {
        KLOG_ERR("missing configuration");
    } else {
        std::ostringstream text;
        text << *configuration.meterix;
        KLOG_INF(boost::format("configuration %s") % text.str());
        Korvel::Common::AgentData data(_dataBase, DATA_TABLE);
        const auto stored = data.GetOptionalString(CONFIGURATION_NAME);
        if (stored && *stored == text.str()) {
            KLOG_DBG("configuration has not changed");
        } else {
            KLOG_INF("configuration has changed");
            _configuration = configuration.meterix;
            (void)MeterixDataSource::SetMeterixData(CONFIGURATION_NAME, text.str());
        }
    }
    RunOneShotAction(FIRST_FOLLOW_UP_ACTION, std::chrono::seconds(0), &parameters);
    RunOneShotAction(SECOND_FOLLOW_UP_ACTION, std::chrono::seconds(0), &parameters);
    KLOG_EXIT();
    return response;
}

std::optional<Korvel::Common::MeterixConfigurationInfo> MeterixModule::CurrentConfiguration() {
    std::lock_guard lock(_configurationMutex);
    return _configuration;
}

}  // namespace Korvel::Meterix
