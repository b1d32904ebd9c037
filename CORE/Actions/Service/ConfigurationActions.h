#pragma once

#include "Base/Common/Entities/RemoteFileStatus.h"
#include "CORE/Actions/CoreActionsBase.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace Korvel::CORE {

/// Keeps the configuration profile in step with the server: 512 checks, downloads and applies it;
/// 511 and 32020 switch to a profile id ordered from the console.
class ConfigurationActions : public CoreActionsBase {
public:
    static constexpr unsigned int UPDATE_CONFIGURATION = 512;
    static constexpr unsigned int UPDATE_PROFILE_ID = 511;
    static constexpr unsigned int NEW_PROFILE_ID = 32020;
    static constexpr unsigned int CONFIGURATION_FOR_USER = 32024;
    static constexpr std::chrono::seconds PROFILE_UPDATE_RETRY_PERIOD{60};
    static constexpr std::uint8_t MAX_CONSECUTIVE_UPDATE_RETRIES_BY_ACTION_CODE = 5;
    static constexpr const char* CONFIGURATION_PARAMETER_NAME = "Configuration";
    static constexpr const char* TMP_CONFIGURATION_FILE = "agent_config.bin";
    static constexpr const char* PARAMETER_PROFILE_ID = "ProfileId";

    ConfigurationActions(std::weak_ptr<Common::ModuleDependencies> dependencies,
                         std::shared_ptr<ICoreCommunicationSystem> communicationSystem, ActionMap& map,
                         const ActionMapper& mapper, std::weak_ptr<IConfigurationManager> configurationManager);
    ~ConfigurationActions() override;

    /// 512; the response's first cell says whether a profile date is stored for the profile.
    Common::ActionResponse UpdateConfigurationProcess(Common::ActionParameters& parameters);
    /// 511 and 32020; needs the text parameter "ProfileId" (throws without it).
    Common::ActionResponse UpdateProfileId(Common::ActionParameters& parameters);

    /// A copy of this group's configuration, taken under its lock.
    Common::AgentConfigurationInfo Configuration() const;

private:
    void UpdateProfile(Common::ActionParameters& parameters, std::int32_t newId, std::int32_t oldId);
    void ProcessUpdatingOnServer();
    void ProcessNewVersionOnServer();
    void ProcessNotFoundOnServer();
    void ProcessUpToDate();
    void ProcessUnKnown();
    void ProcessProfileDownloaded();
    void SendConfigurationUpdateIPC();
    bool UpdateConfigurationFileFromRequest(const std::string& text);

    std::uint8_t _maximumRetries = MAX_CONSECUTIVE_UPDATE_RETRIES_BY_ACTION_CODE;
    std::uint8_t _remainingRetries = MAX_CONSECUTIVE_UPDATE_RETRIES_BY_ACTION_CODE;
    std::mutex _profileIdMutex;
    std::mutex _updateMutex;
    /// Guards the configuration copy of the base.
    mutable std::mutex _configurationMutex;
    std::map<Common::RemoteFileStatus, std::function<void()>> _statusHandlers;
};

}  // namespace Korvel::CORE
