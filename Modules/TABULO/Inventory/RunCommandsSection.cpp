#include "Modules/TABULO/Inventory/RunCommandsSection.h"

#include "Base/Common/Util/Logger.h"

namespace Korvel::Tabulo {

void RunCommandsSection::GetInfo(std::list<RunCommandInfo>&) { KLOG_WRN("Not implemented"); }

}  // namespace Korvel::Tabulo
