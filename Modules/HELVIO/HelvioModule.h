#pragma once

#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Base/Common/ModuleSystem/IModule.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Helvio {

/// The remote-support module (product 30). On a supported system version it owns the two action
/// groups (sessions, gateways and the workstation agent; pending tasks) that fill its one action
/// table; on an older one it stays inert and removes an installed workstation agent.
class HelvioModule : public Korvel::Common::IModule, public Korvel::Common::ActionPerformerBase {
public:
    /// The module's initialisation, sent by the core.
    static constexpr unsigned int INIT_ACTION = 32012;
    /// Period and first delay of the workstation-agent settings request (30004).
    static constexpr std::chrono::seconds SETTINGS_PERIOD{4 * 3600};
    /// Period of the workstation agent's local-port action (30063).
    static constexpr std::chrono::seconds LOCAL_PORT_PERIOD{3600};
    /// Delay of the first run of both periodic actions.
    static constexpr std::chrono::seconds FIRST_RUN_DELAY{3};

    /// Builds the module; throws std::bad_weak_ptr when the dependencies are gone.
    explicit HelvioModule(const std::weak_ptr<Korvel::Common::ModuleDependencies>& dependencies);
    ~HelvioModule() override;
    HelvioModule(const HelvioModule&) = delete;
    HelvioModule& operator=(const HelvioModule&) = delete;

    /// The action of the table's handler for the code (no function when none is registered).
    Korvel::Common::ModuleAction GetAction(unsigned int actionCode,
                                           const Korvel::Common::ActionParameters& parameters) override;
    /// Always empty: the module writes no outbox documents.
    std::vector<std::string> GetOutputExtensionFiles() override;
    /// Always HELVIO (30).
    ProductCodes GetProductCode() override;

    /// Action 32012: installs the periodic plan (30004 every 4 hours, 30063 every hour, both first
    /// in 3 s) and runs 30060 once at once.
    Korvel::Common::ActionResponse OnInit(Korvel::Common::ActionParameters& parameters);

private:
    ActionMap _actions;
    std::vector<std::unique_ptr<Korvel::Common::ActionPerformerBase>> _performers;
};

}  // namespace Korvel::Helvio
