#include "Modules/TABULO/Inventory/StoreSoftwareSection.h"

#include "Base/Common/Util/Logger.h"

namespace Korvel::Tabulo {

void StoreSoftwareSection::GetInfo(std::vector<StoreSoftwareInfo>&) {
    KLOG_DET("Store software (MSIX/APPX) inventory is Windows only");
}

}  // namespace Korvel::Tabulo
