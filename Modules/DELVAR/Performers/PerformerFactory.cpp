#include "Modules/DELVAR/Performers/PerformerFactory.h"

#include "Base/Common/Util/Logger.h"
#include "Modules/DELVAR/Entities/CredentialManager.h"
#include "Modules/DELVAR/Performers/PackageCopyPerformer.h"
#include "Modules/DELVAR/Performers/PackagePerformer.h"
#include "Modules/DELVAR/Performers/PackageRegKeyPerformer.h"
#include "Modules/DELVAR/Performers/PatchLitePerformer.h"
#include "Modules/DELVAR/Performers/PatchPerformer.h"

namespace Korvel::Delvar {

PerformerFactory::PerformerFactory(std::chrono::milliseconds timeout) : _timeout(timeout) {}

std::unique_ptr<PerformerBase> PerformerFactory::GetPerformer(PackageInfo& package,
                                                              std::vector<CredentialInfo> credentials,
                                                              const std::int32_t& projectType) const {
    CredentialManager manager(std::move(credentials));
    if (projectType == ExecutionInfo::UPDATE) {
        if (package.packageType == PackageInfo::PATCH) {
            KLOG_DBG("Constructing a patch performer");
            return std::make_unique<PatchPerformer>(package, manager.GetCleanExecutionCredentials());
        }
        if (package.packageType == PackageInfo::LIGHT_PATCH) {
            KLOG_DBG("Constructing a patch lite performer");
            return std::make_unique<PatchLitePerformer>(package, manager.GetCleanExecutionCredentials());
        }
        KLOG_WRN("Unsupported package type for Updates");
        return nullptr;
    }
    KLOG_DBG("Constructing a package performer according to action type");
    if (package.packageActionType == PackageInfo::COPY) {
        KLOG_DBG("Constructing a package performer Copy");
        return std::make_unique<PackageCopyPerformer>(package, manager.GetCleanExecutionCredentials());
    }
    if (package.packageActionType == PackageInfo::REGISTRY_KEY) {
        KLOG_DBG("Constructing a package performer Registry Key");
        return std::make_unique<PackageRegKeyPerformer>(package, manager.GetCleanExecutionCredentials());
    }
    KLOG_DBG("Constructing a package performer Execution");
    return std::make_unique<PackagePerformer>(package, manager.GetCleanExecutionCredentials(), _timeout);
}

}  // namespace Korvel::Delvar
