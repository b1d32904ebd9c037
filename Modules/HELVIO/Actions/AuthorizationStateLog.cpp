#include "Modules/HELVIO/Actions/AuthorizationStateLog.h"

#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

namespace Korvel::Helvio {

void LogStateEntry() { KLOG_DET("!"); }

void LogStateFailure(const char* state, const char* what) {
    KLOG_ERR(boost::format("Remote-control session: %1% failed: %2%") % state % what);
}

}  // namespace Korvel::Helvio
