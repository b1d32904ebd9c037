#pragma once

namespace Korvel::Helvio {

/// Clean-up of a broken workstation-agent installation; nothing to do on this system.
class KontrelInstallationCleaner {
public:
    /// Nothing to do here.
    void Clean() const {}
    /// Always false here.
    bool IsCorrupted() const { return false; }
};

}  // namespace Korvel::Helvio
