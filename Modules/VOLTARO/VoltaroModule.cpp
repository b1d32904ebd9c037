#include "Modules/VOLTARO/VoltaroModule.h"

#include "Base/Common/Util/Logger.h"

namespace Korvel::Voltaro {

using Korvel::Common::ActionParameters;
using Korvel::Common::ModuleAction;
using Korvel::Common::ModuleDependencies;

VoltaroModule::VoltaroModule(const std::weak_ptr<ModuleDependencies>& dependencies)
    : ActionPerformerBase(
          VOLTARO,
          [this](unsigned int actionCode, const ActionParameters& parameters) {
              return this->GetAction(actionCode, parameters);
          },
          dependencies) {
    KLOG_WRN("Module VOLTARO Disable on MAC");
}

VoltaroModule::~VoltaroModule() { KLOG_ENTER(); }

ModuleAction VoltaroModule::GetAction(unsigned int actionCode, const ActionParameters& parameters) {
    return ActionPerformerBase::GetAction(actionCode, parameters, _actionMap);
}

std::vector<std::string> VoltaroModule::GetOutputExtensionFiles() { return {".jsonvoltaro"}; }

ProductCodes VoltaroModule::GetProductCode() { return VOLTARO; }

}  // namespace Korvel::Voltaro
