#include "Modules/DELVAR/Performers/PackageRegKeyPerformer.h"

#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

namespace Korvel::Delvar {

namespace {

constexpr const char* NO_REGISTRY = "Registry keys are not supported on this platform";

}  // namespace

PackageRegKeyPerformer::PackageRegKeyPerformer(const PackageInfo& package, std::vector<CredentialInfo> credentials)
    : _packageInfo(package), _credentials(std::move(credentials)) {}

void PackageRegKeyPerformer::Perform() {
    int code = 0;
    if (_credentials.empty()) {
        code = PerformInternal();
    } else {
        for (const auto& credential : _credentials) {
            _currentCredential = credential;
            code = PerformInternal();
        }
    }
    AnalizeResultsAndGenerateResponse(code);
}

int PackageRegKeyPerformer::PerformInternal() {
    _packageInfo.status = PackageInfo::EXECUTED_WITH_ERRORS;
    _packageInfo.errorMessage += "\nExecuted with errors \n";
    _packageInfo.errorMessage += "the registry keys not work in this OS";
    return -1;
}

void PackageRegKeyPerformer::AnalizeResultsAndGenerateResponse(int code) {
    KLOG_DET(boost::format("Registry key package ended with %1%") % code);
}

std::string PackageRegKeyPerformer::BuildCommandExpRegistry(const std::string&) const {
    KLOG_DET(NO_REGISTRY);
    return {};
}

std::string PackageRegKeyPerformer::BuildCommandImpRegistry(const std::filesystem::path&) const {
    KLOG_DET(NO_REGISTRY);
    return {};
}

std::filesystem::path PackageRegKeyPerformer::GetBackupFileName(const std::string&) const { return {}; }

std::string PackageRegKeyPerformer::ReadRegistryKey(const std::string&) const {
    KLOG_DET(NO_REGISTRY);
    return {};
}

int PackageRegKeyPerformer::CreateExecutor(const std::string&) {
    KLOG_DET(NO_REGISTRY);
    return 0;
}

int PackageRegKeyPerformer::CallExecutorWithoutCredentials(const std::string&, const std::filesystem::path&) {
    KLOG_DET(NO_REGISTRY);
    return 0;
}

int PackageRegKeyPerformer::CallExecutorWithCredentials(const std::string&, const std::filesystem::path&) {
    KLOG_DET(NO_REGISTRY);
    return 0;
}

}  // namespace Korvel::Delvar
