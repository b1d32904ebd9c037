#pragma once

namespace Korvel::Voltaro {

/// The action codes the module's own code runs and plans through its action mapper.
struct VoltaroActionCodes {
    /// Power inventory.
    static constexpr unsigned int SEND_INVENTORY = 31001;
    /// Policy synchronization.
    static constexpr unsigned int DOWNLOAD_POLICIES = 31003;
    /// Policy application.
    static constexpr unsigned int APPLY_POLICIES = 31004;
    /// Policy removal.
    static constexpr unsigned int DELETE_POLICIES = 31005;
    /// Energy-plan action of a policy that allows power management.
    static constexpr unsigned int POWER_PLAN_ACTION = 31101;
    /// Energy-plan action without power management: the economic power plan.
    static constexpr unsigned int ECONOMIC_PLAN_ACTION = 31102;
    /// Power-status tracking.
    static constexpr unsigned int POWER_TRACKING = 31103;
};

}  // namespace Korvel::Voltaro
