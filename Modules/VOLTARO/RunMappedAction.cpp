#include "Modules/VOLTARO/RunMappedAction.h"

#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

namespace Korvel::Voltaro {

void RunMappedActionHere(const Korvel::Common::ActionPerformerBase::ActionMapper& mapper, unsigned int actionCode,
                         const Korvel::Common::ActionParameters& parameters) {
    if (!mapper) return;
    const Korvel::Common::ModuleAction action = mapper(actionCode, parameters);
    if (!action.GetFunction()) return;
    try {
        (void)action.GetFunction()();
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error running action %1%: %2%") % actionCode % error.what());
    } catch (...) {
        KLOG_ERR(boost::format("Unknown error running action %1%") % actionCode);
    }
}

}  // namespace Korvel::Voltaro
