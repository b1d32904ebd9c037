#pragma once

#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/IDataBase.h"
#include "CORE/Business/IConfigurationManager.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::CORE {

/// The service's agent configuration in its three places: "agent.config" beside the executable
/// (encrypted in place after its first read, with the backup "agent.config.bak"), the database copy
/// in "CONFIGURATION_MANAGER", and "agent_config.bin", the user processes' copy. Every read-modify-write
/// of "agent.config" and its backup, in any manager of the process, runs under one process-wide lock;
/// GetCopy never sees half an Update.
class ConfigurationManager : public IConfigurationManager {
public:
    static constexpr const char* TABLE = "CONFIGURATION_MANAGER";
    static constexpr const char* MAIN_CONFIGURATION = "MAIN_CONFIGURATION";
    static constexpr const char* FILE_CONFIGURATION_HASH = "FILE_CONFIGURATION_HASH";
    static constexpr const char* CORE_CURRENT_PROFILE_ID = "CORE_CURRENT_PROFILE_ID";
    static constexpr const char* CORE_PROFILE_VERSION = "CORE_PROFILE_VERSION";
    static constexpr const char* CORE_PROFILE_ID_BEFORE_UPDATE = "CORE_PROFILE_ID_BEFORE_UPDATE";
    static constexpr const char* NOTIFICATION_SERVER_STATUS = "NOTIFICATION_SERVER_STATUS";
    static constexpr const char* NOTIFICATION_SERVER_VALUE = "NOTIFICATION_SERVER_VALUE";
    static constexpr const char* BACKUP_FILE = "agent.config.bak";
    static constexpr const char* USER_COPY_FILE = "agent_config.bin";

    /// Loads "agent.config" into the database copy (restoring the backup once when the file cannot be
    /// read), then takes the database copy as the current configuration; `configuration`, when
    /// given, is the base the file's values are merged onto. Throws std::logic_error "Configuration
    /// table not found in local database" when there is no database copy, and the JSON reader's error
    /// when the copy is not a configuration document.
    ConfigurationManager(std::weak_ptr<Common::IDataBase> database,
                         std::optional<Common::AgentConfigurationInfo> configuration);

    /// "agent.config" exists beside the executable (a file-system error counts as no).
    static bool ExistConfiguration();
    /// The stored "CORE_CURRENT_PROFILE_ID"; none when missing.
    std::optional<std::int64_t> GetStoredProfileId();
    /// Stores the notification server's status ("1"/"0") and then its URL; true when both were stored.
    bool SetNotificationServerUrl(const std::string& url, bool enabled);
    /// Writes the URL as the first node URL of "agent.config", the other configured node URLs after it in
    /// their order (the database copy is not changed).
    void UpdateConserverUrl(const std::string& url);
    /// The node list with `url` first and every other entry of `configured` after it, once each, in its
    /// order (entries are the same when they match in lower case without trailing slashes).
    static std::vector<std::string> ConserverListWithFirst(const std::vector<std::string>& configured,
                                                           const std::string& url);
    /// Stores the MD5 of "agent.config" as "FILE_CONFIGURATION_HASH" (nothing when it cannot be read).
    void UpdateAgentConfigHash();

    bool SetLastModificationDate(TimePoint when) override;
    bool SetProfileIdBeforeUpdateByConsole(std::int64_t id) override;
    bool UpdateProfileIdForInventory(std::int64_t id) override;
    /// Applies a configuration profile (JSON): port, registration period, node list and profile id
    /// keep their current values where the profile has 0 or none. Throws the reader's error for bad
    /// text, changing nothing.
    bool Update(const std::string& text) override;
    std::optional<TimePoint> GetLastModificationDate() override;
    std::string GetRaw() override;
    std::optional<std::int64_t> GetProfileIdBeforeUpdateByConsole() override;
    bool DeleteProfileIdBeforeUpdateByConsole() override;
    Common::AgentConfigurationInfo GetCopy() const override;

    /// Writes "agent_config.bin", the user processes' copy, from a configuration document (JSON),
    /// without its proxy passwords; readable by every user. A failure is logged; true when written.
    static bool WriteConfigurationToFile(const std::string& text);
    /// As WriteConfigurationToFile, without logging: false with the reason in `failure`.
    static bool WriteUserCopy(const std::string& text, std::string& failure);

private:
    static std::filesystem::path ConfigFile();
    static std::filesystem::path BackupFile();
    static std::filesystem::path UserCopyFile();

    bool LoadInitialConfiguration();
    boost::property_tree::ptree ExtractPtreeFromConfigFile();
    boost::property_tree::ptree LoadConfigFile();
    void RestoreConfig();
    bool LoadXmlConfig();
    bool LoadMixedConfig();
    void SaveNewConfiguration();
    bool SaveConfigFile(const boost::property_tree::ptree& tree);
    void RenewBackup();
    std::vector<std::string> ValidateXmlConserverList();
    std::vector<std::string> GetDatabaseConserverList();
    void SetConfiguration(Common::AgentConfigurationInfo configuration);

    Common::AgentData _data;
    mutable std::mutex _configurationLock;
};

}  // namespace Korvel::CORE
