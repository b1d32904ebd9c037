#pragma once

namespace Korvel::Common {

/// Power actions of the system; none has an effect on this platform.
class RebootManager {
public:
    enum SystemActionType { Shutdown = 1, Suspend = 2, Hibernate = 3, Reboot = 4 };

    /// False: not available on this platform.
    bool RebootSystem() { return ApplyGeneralFunction(Reboot); }
    /// False: not available on this platform.
    bool ShutdownSystem() { return ApplyGeneralFunction(Shutdown); }
    /// False: not available on this platform.
    bool SuspendSystem() { return ApplyGeneralFunction(Suspend); }
    /// False: not available on this platform.
    bool HibernateSystem() { return ApplyGeneralFunction(Hibernate); }
    /// Does nothing and returns false on this platform.
    bool ApplyGeneralFunction(SystemActionType type);
};

}  // namespace Korvel::Common
