#pragma once

#include "CORE/Actions/CoreActionsBase.h"
#include "CORE/Applications/TrayIcon.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Korvel::Common {
struct TrayIconInfo;
}

namespace Korvel::CORE {

/// Action 32028 of the user process: starts the service program in its tray-icon mode for each
/// icon type to show, and stops it when the icon must go. The description and ".pid" files live in
/// the user's own temporary folder.
class UserTrayIconActions : public CoreActionsBase {
public:
    UserTrayIconActions(std::weak_ptr<Common::ModuleDependencies> dependencies, ActionMap& map,
                        std::shared_ptr<ICoreCommunicationSystem> communicationSystem, const ActionMapper& mapper,
                        std::weak_ptr<IConfigurationManager> configurationManager);
    /// Stops every tray-icon process still shown.
    ~UserTrayIconActions() override;

    /// 32028: "message" holds the description as a text archive; fails for one that does not read
    /// or a type that is not one file-name word.
    Common::ActionResponse OnUpdateTrayIconStatus(Common::ActionParameters& parameters);

    /// The description file of `type`: "com.korvel.agent9.<type>-<pid>" in the user's temp folder.
    static std::filesystem::path GetOutputFileName(const std::string& type);
    /// Whether `type` may name a file: 1 to 32 of [A-Za-z0-9_-].
    static bool IsValidType(const std::string& type);

private:
    void Show(Common::TrayIconInfo info);
    void Hide(const Common::TrayIconInfo& info);
    void AddItem(Common::TrayIconInfo info);
    bool ItemExists(const Common::TrayIconInfo& info) const;
    void DeleteItemIfExists(const Common::TrayIconInfo& info);
    /// Stops the tray process of `type`: the one started for it (`startedPid`), else (0: its pid
    /// was not learnt) the one its ".pid" file names; only when that number is a tray process of
    /// ours (the service program beside this one), not this process nor a group.
    void KillRunningIco(const std::string& type, std::uint64_t startedPid);

    /// The types shown, each with the pid of the tray process started for it (0 when not learnt).
    std::map<std::string, std::uint64_t> _icons;
    std::mutex _mutex;
};

}  // namespace Korvel::CORE
