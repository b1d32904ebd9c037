#pragma once

#include "Modules/DELVAR/Entities/CredentialInfo.h"
#include "Modules/DELVAR/Entities/PackageInfo.h"
#include "Modules/DELVAR/Performers/OutputFileManager.h"
#include "Modules/DELVAR/Performers/PerformerBase.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Delvar {

/// Registry keys of an ordinary project: there is no registry on this platform, so every run (once,
/// or once per credential) ends with status 7 and says so in the message.
class PackageRegKeyPerformer : public PerformerBase {
public:
    PackageRegKeyPerformer(const PackageInfo& package, std::vector<CredentialInfo> credentials);

    PackageInfo GetPackageInfo() override { return _packageInfo; }
    void Perform() override;

    // The registry operations; none has anything to do on this platform.
    /// Empty.
    std::string BuildCommandExpRegistry(const std::string& key) const;
    /// Empty.
    std::string BuildCommandImpRegistry(const std::filesystem::path& file) const;
    /// Empty.
    std::filesystem::path GetBackupFileName(const std::string& name) const;
    /// Empty.
    std::string ReadRegistryKey(const std::string& key) const;
    /// 0.
    int CreateExecutor(const std::string& command);
    /// 0.
    int CallExecutorWithoutCredentials(const std::string& command, const std::filesystem::path& folder);
    /// 0.
    int CallExecutorWithCredentials(const std::string& command, const std::filesystem::path& folder);

private:
    int PerformInternal();
    void AnalizeResultsAndGenerateResponse(int code);

    PackageInfo _packageInfo;
    std::vector<CredentialInfo> _credentials;
    CredentialInfo _currentCredential;
    std::unique_ptr<OutputFileManager> _outputFile;
};

}  // namespace Korvel::Delvar
