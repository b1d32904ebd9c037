#include "Modules/DELVAR/Performers/PatchPerformer.h"

#include "Base/Common/Util/Logger.h"
#include "Modules/DELVAR/Performers/OutputFileManager.h"

#include <boost/format.hpp>

namespace Korvel::Delvar {

const std::map<PatchStatus::Status, PackageInfo::Status> PatchPerformer::PATCH_DELVAR_EQUIVALENCE = {
    {0, PackageInfo::EXECUTED_WITH_ERRORS},
    {1, PackageInfo::CANCELLED},
    {2, PackageInfo::DOWNLOADING},
    {3, PackageInfo::COPIED},
    {4, PackageInfo::DOWNLOAD_ERROR},
    {5, PackageInfo::EXECUTING},
    {6, PackageInfo::EXECUTED},
    {7, PackageInfo::EXECUTED},
    {8, PackageInfo::EXECUTED},
    {9, PackageInfo::EXECUTED},
    {10, PackageInfo::EXECUTED_WITH_ERRORS},
    {11, PackageInfo::EXECUTED_WITH_ERRORS},
};

const std::map<PatchStatus::ErrorStatus, std::string> PatchPerformer::PATCH_ERROR_MESSAGE = {
    {1, "Failed "},          {2, "File corrupted "},         {3, "File missing "},
    {4, "Download failed "}, {5, "Language not available "}, {6, "Error en la comunicacion ipc con DORivura"},
};

const std::array<std::string, 2> PatchPerformer::FILES_TO_COPY = {"DORivura.exe",
                                                                  "Korvel.Agent.BramletHandler.Library.dll"};

PatchPerformer::PatchPerformer(const PackageInfo& package, std::vector<CredentialInfo> credentials)
    : _packageInfo(package), _credentials(std::move(credentials)) {}

PackageInfo PatchPerformer::GetPackageInfo() {
    KLOG_DBG("!!");
    return _packageInfo;
}

void PatchPerformer::Perform() {
    PerformGuarded(_packageInfo, [this] { PerformUnsafe(); });
}

void PatchPerformer::PerformUnsafe() {
    if (!SetFilePermissions(_packageInfo.path)) KLOG_ERR("Can't set file permissions");
    if (!OpenIpcService()) {
        _packageInfo.status = PackageInfo::EXECUTED_WITH_ERRORS;
        _packageInfo.errorMessage = "Cannot open a communication pipe";
        KLOG_ERR(_packageInfo.errorMessage);
        return;
    }
    const auto command = BuildCommand();
    const int code = command ? CreateExecutor(*command) : -1;
    const auto report = WaitForFinalStatus();
    ParsePatchStatus(report);
    _mustReboot = report.status == 7 || report.status == 6;
    if (_mustReboot) KLOG_INF(boost::format("The system must reboot for complete the patch execution %1%") % code);
    KLOG_DBG(boost::format("<< Response for patch execution %d") % code);
}

bool PatchPerformer::OpenIpcService() {
    KLOG_DBG(NOT_PORTED);
    return false;
}

std::optional<PackagePerformer::Command> PatchPerformer::BuildCommand() const {
    KLOG_DBG(NOT_PORTED);
    return std::nullopt;
}

int PatchPerformer::CreateExecutor(const PackagePerformer::Command& command) {
    // The package performer's runner, over this package and its credentials.
    PackagePerformer runner(_packageInfo, _credentials);
    const int code = runner.CreateExecutor(command);
    _packageInfo.errorMessage = runner.GetPackageInfo().errorMessage;
    return code;
}

PatchStatus PatchPerformer::RequestCurrentPatchStatus() {
    KLOG_DBG(NOT_PORTED);
    return PatchStatus();
}

PatchStatus PatchPerformer::WaitForFinalStatus() { return RequestCurrentPatchStatus(); }

void PatchPerformer::ParsePatchStatus(const PatchStatus& report) {
    auto status = PackageInfo::EXECUTED_WITH_ERRORS;
    if (const auto found = PATCH_DELVAR_EQUIVALENCE.find(report.status); found != PATCH_DELVAR_EQUIVALENCE.end()) {
        status = found->second;
        KLOG_DBG(boost::format("Parsing patch execution status %d") % status);
    } else {
        KLOG_ERR("Status not found");
    }
    if (report.error != 0) {
        KLOG_DBG("Parsing patch execution error");
        KLOG_ERR(boost::format("Status Current error %d") % report.error);
        const auto text = PATCH_ERROR_MESSAGE.find(report.error);
        _packageInfo.errorMessage = text != PATCH_ERROR_MESSAGE.end() ? text->second : std::string();
        const auto logs = std::filesystem::path(_packageInfo.path).parent_path() / "Logs";
        OutputFileManager log(logs, report.error == 1 ? "DORivuraerCore.log" : "DORivura.log");
        _packageInfo.errorMessage += log.ReadLastLines(2);
    }
    _packageInfo.status = status;
    _packageInfo.endTime = PackageInfo::TimePoint(std::chrono::seconds(report.time));
}

bool PatchPerformer::IsPatchFinalStatus(const PatchStatus::Status& status) const {
    return status == 0 || status == 1 || status == 6 || status == 7 || status == 9 || status == 11;
}

bool PatchPerformer::PreparePatchFiles(const std::filesystem::path&) const {
    KLOG_DBG(NOT_PORTED);
    return false;
}

}  // namespace Korvel::Delvar
