#pragma once

#include "CORE/Core/CoreBase.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::CORE {

/// A session event: its type, and a datum of -1 when the event is not valid.
struct SessionChangeDescriptionBase {
    std::uint32_t eventType = 0;
    std::int32_t eventDatum = -1;
};

/// The core of the service program: opens and checks the agent database and the configuration, then
/// brings the service up in nineteen steps on the start thread.
class CoreService : public CoreBase {
public:
    static constexpr std::chrono::seconds DOWNLOAD_PROFILE_RETRY_SLEEP{2};
    static constexpr std::chrono::seconds FIRST_REGISTER_CHECK_SLEEP{5};
    static constexpr std::chrono::seconds FIRTS_REGISTER_TIMEOUT{30};
    static constexpr std::chrono::seconds FIRST_CONFIGURATION_SLEEP{10};

    /// Opens the database and creates the configuration manager; exceptions reach the caller.
    explicit CoreService(std::shared_ptr<CoreFactory> factory = std::make_shared<CoreFactory>());
    ~CoreService() override;

    void StartWebService();
    void LaunchCoreActions();
    void OnPowerEvent(int event);
    void Win32OnShutdown();
    void OnSessionChange(SessionChangeDescriptionBase& description);
    void OnHardwareChanged();

protected:
    void InitializeDataBase() override;
    void PostStart() override;
    Common::ModuleAction::Function ResolveCoreAction(unsigned int actionCode,
                                                     const Common::ActionParameters& parameters) override;

    void InitializeToken();
    void MigrateLegacyData();
    void FirstRegisterToConserver();
    void StartFileProvider();
    void RunFirstConfigurationProcess();
    bool FirstConfigurationProcess();
    void CreateAndConfigureModules();
    static std::vector<std::string> GetExtensionListForModules(
        const std::vector<std::weak_ptr<Common::IModule>>& modules);
    void InitializeCoreModule();
    void InitWebSocket();
    void StartRestService();
    void ValidateCommunication();
    void InitializeModules();
    void RemoveCronFile() const;
    void CheckFirstConfigurationOnRegisterError();

private:
    /// Whether the registration thread has had an accepted attempt.
    bool Registered() const;
    /// Runs core action 32010 broadcasting `parameters`, asynchronously, when the core is ready;
    /// otherwise logs `notReady`.
    bool BroadcastToModules(const Common::ActionParameters& parameters, const char* notReady);
    /// Narrows the database file (and its companions) to its owner.
    void RestrictDataBaseFiles() const;

    std::string _dataBasePath;
};

}  // namespace Korvel::CORE
