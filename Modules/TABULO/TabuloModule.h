#pragma once

#include "Base/Common/Entities/Configuration/TabuloConfigurationInfo.h"
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Base/Common/ModuleSystem/IModule.h"
#include "Modules/TABULO/Actions/TabuloInventoryGenerator.h"
#include "Modules/TABULO/SoftwareChangesChecker.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Tabulo {

/// The asset-inventory module (product 1) as both programs load it: one action map for all its
/// action groups, its initialisation (32012) and new-configuration (32011) handlers and the
/// schedules it keeps in the action system.
class TabuloModule : public Korvel::Common::IModule, public Korvel::Common::ActionPerformerBase {
public:
    static constexpr std::chrono::seconds PERIOD_TOTAL_INVENTORY{432000};
    static constexpr std::chrono::seconds PERIOD_GET_NET_DRIVES{3600};
    static constexpr std::chrono::seconds DELAY_GET_NET_DRIVES{10};
    /// First run of the total-inventory schedule after it is created.
    static constexpr std::chrono::seconds DELAY_TOTAL_INVENTORY{3};

    static constexpr unsigned int INIT_ACTION = 32012;
    static constexpr unsigned int NEW_CONFIGURATION_ACTION = 32011;
    static constexpr unsigned int UPDATE_CONFIGURATION_ACTION = 32004;
    static constexpr unsigned int NETWORK_DRIVES_ACTION = 32001;
    static constexpr unsigned int VALIDATE_REGISTRY_KEY_ACTION = 1065;
    static constexpr unsigned int INCREMENTAL_INVENTORY_ACTION = 1036;
    static constexpr unsigned int TOTAL_INVENTORY_ACTION = 1074;
    static constexpr unsigned int SCHEDULE_TOTAL_INVENTORY_ACTION = 1072;
    static constexpr unsigned int FILREX_INCREMENTAL_ACTION = 1041;
    static constexpr unsigned int FILREX_INVENTORY_ACTION = 1047;
    static constexpr unsigned int PENDING_TASKS_ACTION = 1046;
    /// Name under which the applied "tabulo" section's JSON text is kept in "DATA".
    static const std::string STORED_CONFIGURATION_KEY;

    /// Builds the module and its action groups; throws std::bad_weak_ptr when the dependencies are gone.
    explicit TabuloModule(const std::weak_ptr<Korvel::Common::ModuleDependencies>& dependencies);
    /// The same, with the inventory actions making their asset-inventory generators with `inventoryFactory`.
    TabuloModule(const std::weak_ptr<Korvel::Common::ModuleDependencies>& dependencies,
                 TabuloInventoryFactory inventoryFactory);
    ~TabuloModule() override;
    TabuloModule(const TabuloModule&) = delete;
    TabuloModule& operator=(const TabuloModule&) = delete;

    Korvel::Common::ModuleAction GetAction(unsigned int actionCode,
                                           const Korvel::Common::ActionParameters& parameters) override;
    /// ".jsontabulo", then ".jsonfilrex".
    std::vector<std::string> GetOutputExtensionFiles() override;
    /// Always TABULO (1).
    ProductCodes GetProductCode() override;

    /// 32012: the first call refreshes the section, runs 32004 here, asks for the drive check,
    /// creates the schedules of its process and resumes an interrupted file harvest.
    Korvel::Common::ActionResponse OnInit(Korvel::Common::ActionParameters& parameters);
    /// 32011: initialises when needed, then applies the delivered configuration.
    Korvel::Common::ActionResponse OnNewConfiguration(Korvel::Common::ActionParameters& parameters);

protected:
    /// Applies the configuration carried by the parameters (see OnNewConfiguration).
    void UpdateConfiguration(Korvel::Common::ActionParameters& parameters);
    /// The service's schedules at initialisation.
    void CreateModuleSchedules();
    /// Replaces the schedules of the section's inventories and synchronisation.
    void CreateInventorySchedules();
    /// The user process's hourly drive relay.
    void CreateUserActions();

    /// The one map of the module; every action group registers into it during construction.
    ActionMap _actionMap;
    std::optional<Korvel::Common::TabuloConfigurationInfo> _configuration;
    std::uint64_t _profileId = 0;
    /// Held by OnNewConfiguration: deliveries are applied one at a time.
    std::mutex _configurationMutex;
    /// Guards the section and the profile id, which 32012 and 32011 may touch at the same time.
    std::mutex _stateMutex;
    std::unique_ptr<Korvel::Common::ActionPerformerBase> _tabuloActions;
    std::unique_ptr<Korvel::Common::ActionPerformerBase> _inventoryActions;
    /// The server's remote-administration actions, made in both processes.
    std::unique_ptr<Korvel::Common::ActionPerformerBase> _remoteAdministration;
    std::unique_ptr<SoftwareChangesChecker> _softwareChangesChecker;
    std::vector<std::unique_ptr<Korvel::Common::ActionPerformerBase>> _actionGroups;
    std::weak_ptr<Korvel::Common::ModuleDependencies> _dependencies;

private:
    /// Copies the section and the profile id out of the dependencies' configuration.
    void RefreshConfiguration();
    /// Runs the mapped 32004 action on this thread; its response is dropped, its error logged.
    void RunUpdateConfigurationHere(const Korvel::Common::ActionParameters& parameters);
    /// Resumes a file harvest that a stop interrupted.
    void ResumeInterruptedHarvest();
};

}  // namespace Korvel::Tabulo
