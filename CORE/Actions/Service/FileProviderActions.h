#pragma once

#include "CORE/Actions/CoreActionsBase.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace Korvel::CORE {

/// Ages out what downloads leave behind (32021): old files in the downloads folder, and old files
/// in the installer folders and their sub-folders.
class FileProviderActions : public CoreActionsBase {
public:
    static constexpr unsigned int DELETE_OLD_DOWNLOADS = 32021;
    /// Files directly in the downloads folder are kept this long.
    static constexpr std::chrono::minutes DOWNLOAD_RETENTION{std::chrono::hours(168)};
    /// Files in the installer folders are kept this long.
    static constexpr std::chrono::minutes INSTALLER_RETENTION{21600};

    FileProviderActions(std::weak_ptr<Common::ModuleDependencies> dependencies, ActionMap& map,
                        const ActionMapper& mapper, std::weak_ptr<IConfigurationManager> configurationManager);
    ~FileProviderActions() override;

    /// Always answers success; removal errors are logged by the removal itself.
    Common::ActionResponse DeleteOldDownloads(Common::ActionParameters& parameters);
    void CleanInstallerSubfolders(const std::filesystem::path& folder) const;
};

}  // namespace Korvel::CORE
