#include "Modules/HELVIO/Actions/AuthorizationStateLog.h"

#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

namespace Korvel::Helvio {

void LogStateEntry(const char* state) { KLOG_DET(boost::format("! %1%") % state); }

}  // namespace Korvel::Helvio
