#pragma once

#include "Base/Common/Entities/Configuration/CommunicationsInfo.h"
#include "Base/Common/Entities/Configuration/TabuloConfigurationInfo.h"
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Modules/TABULO/Actions/TabuloInventoryGenerator.h"
#include "Modules/TABULO/FILREX/ConfigScan.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Tabulo {

namespace V2 {
class FilrexInventory;
}

/// The inventory actions of the asset-inventory module (service only): full and incremental asset
/// inventories, complete, incremental and on-demand file harvests with their daily block, the
/// finish of a harvest (the document to the outbox, then the upload), and the device type recorded
/// once. In the user process it only owns its drive-relay child and registers nothing.
class InventoryActions : public Korvel::Common::ActionPerformerBase {
public:
    static constexpr unsigned int UPDATE_CONFIGURATION_ACTION = 32004;
    static constexpr unsigned int TOTAL_INVENTORY_ACTION = 1074;
    static constexpr unsigned int INCREMENTAL_INVENTORY_ACTION = 1036;
    static constexpr unsigned int FILREX_INVENTORY_ACTION = 1047;
    static constexpr unsigned int FILREX_ON_DEMAND_ACTION = 1037;
    static constexpr unsigned int FILREX_INCREMENTAL_ON_DEMAND_ACTION = 1038;
    static constexpr unsigned int FILREX_INCREMENTAL_ACTION = 1041;
    static constexpr unsigned int FILREX_RUN_ACTION = 1060;
    static constexpr unsigned int SAVE_OPERATING_SYSTEM_TYPE_ACTION = 1068;
    /// Wait before an inventory that found no token is tried again.
    static constexpr std::chrono::seconds TOKEN_RETRY_DELAY{60};
    static constexpr const char* PARAMETER_TABULO_INCREMENTAL = "tabuloIncremental";
    static constexpr const char* PARAMETER_INCREMENTAL = "incremental";
    /// Name under which the section's JSON text is kept in "DATA".
    static const std::string STORED_CONFIGURATION_KEY;

    /// Copies the sections and the profile id, creates the drive-relay child and, in the service,
    /// reads the GUID, registers the nine handlers and records the device type.
    InventoryActions(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, const ActionMapper& mapper,
                     ActionMap& map, TabuloInventoryFactory inventoryFactory = DefaultTabuloInventoryFactory());
    ~InventoryActions() override;

    /// 32004: takes over the delivered section and stores its text.
    Korvel::Common::ActionResponse OnUpdateConfiguration(Korvel::Common::ActionParameters& parameters);
    /// 1074: one asset inventory, incremental when "tabuloIncremental" is true.
    Korvel::Common::ActionResponse DoTabuloInventoryV2(Korvel::Common::ActionParameters& parameters);
    /// 1036: an incremental inventory here, or a full one (1074) when none ever finished.
    Korvel::Common::ActionResponse DoTabuloIncrementalInventory(Korvel::Common::ActionParameters& parameters);
    /// 1047: the scheduled complete harvest, at most one a UTC day.
    Korvel::Common::ActionResponse OnFilrexInventoryV2(Korvel::Common::ActionParameters& parameters);
    /// 1037: a complete harvest on demand.
    Korvel::Common::ActionResponse OnFilrexInventoryOnDemandV2(Korvel::Common::ActionParameters& parameters);
    /// 1038: an incremental harvest on demand (complete without a baseline).
    Korvel::Common::ActionResponse DoFilrexInventoryIncrementalOnDemandV2(Korvel::Common::ActionParameters& parameters);
    /// 1041: the scheduled incremental harvest, blocked on the day of a complete one.
    Korvel::Common::ActionResponse DoFilrexInventoryIncrementalV2(Korvel::Common::ActionParameters& parameters);
    /// 1060: runs the prepared harvest and reports 2, or 8 when it failed; does nothing without one
    /// or while one runs.
    Korvel::Common::ActionResponse FilrexInventoryInitV2(Korvel::Common::ActionParameters& parameters);
    /// 1068: records the first inventory's device type once.
    Korvel::Common::ActionResponse OnSaveOperatingSystemType(Korvel::Common::ActionParameters& parameters);

    /// True when a complete harvest finished on today's UTC day.
    bool blockInventoryFilrexV2();

protected:
    /// Creates and configures the run and requests 1060; false, with status 8 and the reason, when a
    /// run exists or there is no section. Called under the harvest lock.
    bool StartFilrexInventoryV2(bool incremental, Korvel::Common::ActionParameters& parameters);
    void ConfigureFilrexV2();
    void CompleteExtensionToScanV2();
    void PrintLogConfigV2(V2::ConfigScan kind, const std::string& label);
    /// The run's finish notification, on the 1060 thread.
    void OnFilrexInventoryFinishV2(const std::string& path);
    /// Moves the document into the outbox and asks for the upload; false, with the document
    /// removed, when it could not be moved.
    bool SendFilrexInventoryFileV2(const std::string& path);

private:
    /// Where the one harvest run of the process stands.
    enum class HarvestRun { None, Prepared, Running, Finished };

    struct Settings {
        std::optional<Korvel::Common::TabuloConfigurationInfo> configuration;
        std::optional<Korvel::Common::CommunicationsInfo> communication;
        std::int32_t profileId = 0;
    };
    /// A copy of the section, the communication settings and the profile id.
    Settings CurrentSettings();
    /// Takes the harvest lock without waiting and runs `decide` under it; a held lock, or an
    /// exception of `decide`, reports status 8 with its text.
    template <typename Decide>
    void UnderHarvestLock(Korvel::Common::ActionParameters& parameters, Decide&& decide);
    /// Asks for 1074 again after the token wait, unless such a retry is pending already.
    void RequestTokenRetry();

    std::optional<Korvel::Common::TabuloConfigurationInfo> _configuration;
    std::optional<Korvel::Common::CommunicationsInfo> _communication;
    std::mutex _inventoryMutex;
    std::mutex _harvestMutex;
    std::mutex _configurationMutex;
    std::int32_t _profileId = 0;
    std::unique_ptr<V2::FilrexInventory> _currentRun;
    HarvestRun _runState = HarvestRun::None;
    /// Whether the finished run's document, if it made one, reached the outbox.
    bool _harvestDelivered = false;
    std::vector<std::unique_ptr<Korvel::Common::ActionPerformerBase>> _children;
    std::string _guid;
    TabuloInventoryFactory _inventoryFactory;
    /// Set while a token retry waits; at most one is pending.
    std::atomic<bool> _tokenRetryPending{false};
};

}  // namespace Korvel::Tabulo
