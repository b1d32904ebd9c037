#pragma once

#include "Modules/DELVAR/Entities/CredentialInfo.h"
#include "Modules/DELVAR/Entities/PackageInfo.h"
#include "Modules/DELVAR/Performers/PackagePerformer.h"
#include "Modules/DELVAR/Performers/PatchStatus.h"
#include "Modules/DELVAR/Performers/PerformerBase.h"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Delvar {

/// A patch of an update project, applied by an external patch engine reached through a pipe. The
/// pipe never opens on this platform, so every run ends with status 7 and no reboot; the result
/// logic stays for the platforms that have the engine.
class PatchPerformer : public PerformerBase {
public:
    /// The engine's status to the package's.
    static const std::map<PatchStatus::Status, PackageInfo::Status> PATCH_DELVAR_EQUIVALENCE;
    /// The engine's error to the package's message.
    static const std::map<PatchStatus::ErrorStatus, std::string> PATCH_ERROR_MESSAGE;
    /// The files a patch run needs beside the package; not read on this platform.
    static const std::array<std::string, 2> FILES_TO_COPY;
    /// Put in the log by every part that this platform lacks.
    static constexpr const char* NOT_PORTED = "PATCH EXECUTION IS NOT PORTED TO THIS PLATFORM...";

    PatchPerformer(const PackageInfo& package, std::vector<CredentialInfo> credentials);

    PackageInfo GetPackageInfo() override;
    bool MustReboot() const override { return _mustReboot; }
    void Perform() override;

    /// The package's status, message and end time from the engine's report.
    void ParsePatchStatus(const PatchStatus& report);
    /// Whether the engine is done with the run in this status.
    bool IsPatchFinalStatus(const PatchStatus::Status& status) const;
    /// Not called: places the engine's files beside the package.
    bool PreparePatchFiles(const std::filesystem::path& folder) const;

private:
    void PerformUnsafe();
    bool OpenIpcService();
    std::optional<PackagePerformer::Command> BuildCommand() const;
    int CreateExecutor(const PackagePerformer::Command& command);
    PatchStatus RequestCurrentPatchStatus();
    PatchStatus WaitForFinalStatus();

    PackageInfo _packageInfo;
    std::vector<CredentialInfo> _credentials;
    bool _mustReboot = false;
};

}  // namespace Korvel::Delvar
