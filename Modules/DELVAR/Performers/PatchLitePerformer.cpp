#include "Modules/DELVAR/Performers/PatchLitePerformer.h"

#include "Base/Common/Util/Logger.h"

namespace Korvel::Delvar {

PatchLitePerformer::PatchLitePerformer(const PackageInfo& package, std::vector<CredentialInfo> credentials)
    : _packageInfo(package), _credentials(std::move(credentials)) {}

PackageInfo PatchLitePerformer::GetPackageInfo() {
    KLOG_DBG(NOT_PORTED);
    return _packageInfo;
}

bool PatchLitePerformer::MustReboot() const {
    KLOG_DBG(NOT_PORTED);
    return _mustReboot;
}

void PatchLitePerformer::Perform() { KLOG_DBG(NOT_PORTED); }

void PatchLitePerformer::PerformUnsafe() { KLOG_DBG(NOT_PORTED); }

}  // namespace Korvel::Delvar
