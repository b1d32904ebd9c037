#include "Modules/DELVAR/Performers/PerformerBase.h"

#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

namespace Korvel::Delvar {

PackageInfo PerformerBase::operator()() {
    Perform();
    return GetPackageInfo();
}

bool PerformerBase::SetFilePermissions(const std::filesystem::path& path) const {
    using std::filesystem::perms;
    std::error_code error;
    std::filesystem::permissions(path, perms::owner_all, std::filesystem::perm_options::replace, error);
    return !error;
}

int PerformerBase::CheckExecutorTimeout(const Korvel::Common::Platform::CommandResult& result) const {
    if (result.timedOut) {
        KLOG_ERR("Timeout for package execution reached");
        return TIMEOUT_CODE;
    }
    KLOG_DBG(boost::format("Response for package execution %d") % result.status);
    return result.status;
}

void PerformerBase::PerformGuarded(PackageInfo& package, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        package.errorMessage = std::string(error.what()) + " executing " + package.name;
        package.status = PackageInfo::EXECUTED_WITH_ERRORS;
        KLOG_ERR(package.errorMessage);
    } catch (...) {
        package.errorMessage = "Unknow exception executing package " + package.name;
        package.status = PackageInfo::EXECUTED_WITH_ERRORS;
        KLOG_ERR(package.errorMessage);
    }
}

}  // namespace Korvel::Delvar
