#pragma once

#include "Base/Common/Entities/Configuration/VoltaroConfigurationInfo.h"
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Base/Common/ModuleSystem/IModule.h"
#include "Modules/VOLTARO/Restrictions/UsbMonitor.h"
#include "Modules/VOLTARO/Restrictions/UsbTrack.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Voltaro {

/// The power-management module (product 31). On this platform it is a shell: it registers no
/// handler, so every code maps to an action without a function.
class VoltaroModule : public Korvel::Common::IModule, public Korvel::Common::ActionPerformerBase {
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

protected:
    /// The module's handlers; stays empty on this platform.
    ActionMap _actionMap;
    /// Replaced each time a policy is applied.
    std::unique_ptr<UsbMonitor> _usbMonitor;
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
