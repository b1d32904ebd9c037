#pragma once

#include "Base/Common/Entities/Configuration/VoltaroConfigurationInfo.h"
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Base/Common/ModuleSystem/IModule.h"
#include "Modules/VOLTARO/DownloadPoliciesVoltaro.h"
#include "Modules/VOLTARO/ForbiddenPrograms/ForbiddenProgramsActions.h"
#include "Modules/VOLTARO/Restrictions/UsbMonitor.h"
#include "Modules/VOLTARO/Restrictions/UsbTrack.h"
#include "Modules/VOLTARO/VoltaroActionCodes.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Voltaro {

/// The power-management module (product 31). On this platform it is a shell: it registers no
/// handler, so every code maps to an action without a function. The handlers of the plan are
/// built all the same, for the platforms on which the module is active.
class VoltaroModule : public Korvel::Common::IModule,
                      public Korvel::Common::ActionPerformerBase,
                      protected VoltaroActionCodes {
public:
    /// Builds the shell and logs that the module is disabled; throws std::bad_weak_ptr when the
    /// dependencies are gone.
    explicit VoltaroModule(const std::weak_ptr<Korvel::Common::ModuleDependencies>& dependencies);
    /// Stops the USB tracker.
    ~VoltaroModule() override;
    VoltaroModule(const VoltaroModule&) = delete;
    VoltaroModule& operator=(const VoltaroModule&) = delete;

    Korvel::Common::ModuleAction GetAction(unsigned int actionCode,
                                           const Korvel::Common::ActionParameters& parameters) override;
    /// Exactly ".jsonvoltaro".
    std::vector<std::string> GetOutputExtensionFiles() override;
    /// Always VOLTARO (31).
    ProductCodes GetProductCode() override;

    /// Delay of the retry of a busy policy removal and of a failed inventory.
    static constexpr std::chrono::seconds DELETE_RETRY_DELAY{120};
    static constexpr std::chrono::seconds INVENTORY_RETRY_DELAY{300};
    /// Least time of information an inventory needs.
    static constexpr std::int64_t ONE_HOUR_SECONDS = 3600;

protected:
    /// Returns an empty response; sets nothing.
    Korvel::Common::ActionResponse OnInit(Korvel::Common::ActionParameters& parameters);
    /// Keeps the "voltaro" section of a delivered configuration.
    Korvel::Common::ActionResponse OnNewConfiguration(Korvel::Common::ActionParameters& parameters);
    /// Plans the synchronization and the inventory from the kept section.
    void CreateSchedules();
    /// Applies the stored policy: forbidden programs, energy plan, USB restriction.
    Korvel::Common::ActionResponse ApplyPolicies(Korvel::Common::ActionParameters& parameters);
    /// Plans the server's pending tasks of the product.
    Korvel::Common::ActionResponse GetPendingTasks(Korvel::Common::ActionParameters& parameters);
    /// Removes the stored policy after a final inventory.
    Korvel::Common::ActionResponse DeletePolicies(Korvel::Common::ActionParameters& parameters);
    /// Sends the power inventory of the period.
    Korvel::Common::ActionResponse SendInventory(Korvel::Common::ActionParameters& parameters);
    /// Runs the policy synchronization.
    Korvel::Common::ActionResponse DownloadPolicies(Korvel::Common::ActionParameters& parameters);

    /// The module's handlers; stays empty on this platform.
    ActionMap _actionMap;
    /// Built where the module is active, when it is initialised; empty here.
    std::unique_ptr<DownloadPoliciesVoltaro> _policyDownloader;
    /// Replaced each time a policy with a USB restriction is applied.
    std::unique_ptr<UsbMonitor> _usbMonitor;
    /// Exists while the applied policy forbids programs.
    std::unique_ptr<ForbiddenProgramsActions> _forbiddenProgramsActions;
    /// The "voltaro" section of the last configuration delivered.
    std::optional<Korvel::Common::VoltaroConfigurationInfo> _configuration;
    /// Taken without waiting by the pending-task download.
    std::mutex _pendingTaskMutex;
    /// Taken without waiting by the policy application and deletion.
    std::mutex _policyMutex;
    /// Destroyed first of the members: its destructor stops the worker.
    UsbTrack _usbTrack;
};

}  // namespace Korvel::Voltaro
