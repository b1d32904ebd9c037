#pragma once

namespace Korvel::Voltaro {

/// Applies the policy's restriction to USB storage and mobile devices. On this platform every
/// operation only logs that it exists on Windows alone.
class UsbMonitor {
public:
    /// Keeps the restriction flag, logs "Start restrictions policy" and starts both monitors.
    explicit UsbMonitor(bool restriction);

    /// Starts the USB-storage restriction.
    void StartMonitorUSB();
    /// Starts the mobile-device restriction.
    void StartMonitorMobile();
    /// Stops both restrictions.
    void StopMonitor();
    /// Stops the USB-storage restriction.
    void StopMonitorUSB();
    /// Stops the mobile-device restriction.
    void StopMonitorMobile();
    /// The restriction setting given at construction.
    bool Restriction() const { return _restriction; }

private:
    bool _restriction;
};

}  // namespace Korvel::Voltaro
