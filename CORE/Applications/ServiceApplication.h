#pragma once

#include "CORE/Applications/ApplicationBase.h"
#include "CORE/Core/CoreFactory.h"

#include <memory>

namespace Korvel::CORE {

class CoreService;
struct SessionChangeDescriptionBase;

/// The service mode: creates the service core in OnInit and starts it; the toolkit's event loop then
/// keeps the main thread for the life of the service.
class ServiceApplication : public ApplicationBase {
public:
    /// `factory` makes the classes the core creates by name.
    explicit ServiceApplication(std::shared_ptr<CoreFactory> factory = std::make_shared<CoreFactory>());
    /// Destroys the core (its stop and teardown), then the shell.
    ~ServiceApplication() override;

    /// Creates and starts the service core.
    bool OnInit() override;

    void PowerEvent(int event);
    void Shutdown();
    void SessionChange(SessionChangeDescriptionBase& description);
    void HardwareChanged();
    /// Destroys the core.
    void Stop();

private:
    std::shared_ptr<CoreFactory> _factory;
    std::unique_ptr<CoreService> _core;
};

}  // namespace Korvel::CORE
