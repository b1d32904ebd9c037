#include "CORE/Actions/Service/FileProviderActions.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/RemoveFilesManager.h"

namespace Korvel::CORE {

FileProviderActions::FileProviderActions(std::weak_ptr<Common::ModuleDependencies> dependencies, ActionMap& map,
                                         const ActionMapper& mapper,
                                         std::weak_ptr<IConfigurationManager> configurationManager)
    : CoreActionsBase(std::move(dependencies), nullptr, mapper, std::move(configurationManager)) {
    CreateActionRunner(map, DELETE_OLD_DOWNLOADS, &FileProviderActions::DeleteOldDownloads, this);
}

FileProviderActions::~FileProviderActions() { KLOG_EXIT(); }

Common::ActionResponse FileProviderActions::DeleteOldDownloads(Common::ActionParameters&) {
    KLOG_ENTER();
    KLOG_INF("cleaning old downloads...");
    const auto downloads = Common::Paths(Common::Paths::Temp).AppData() / "Downloads";
    Common::RemoveFilesManager::RemoveFilesFromDirectory(downloads.string(), DOWNLOAD_RETENTION);
    CleanInstallerSubfolders(downloads / "AgentInstaller");
    CleanInstallerSubfolders(downloads / "AgentKontrel");
    KLOG_EXIT();
    return Common::ActionResponse();
}

void FileProviderActions::CleanInstallerSubfolders(const std::filesystem::path& folder) const {
    Common::RemoveFilesManager::RemoveFilesFromDirectoryAndSubfolders(folder.string(), INSTALLER_RETENTION);
}

}  // namespace Korvel::CORE
