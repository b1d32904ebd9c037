#pragma once

#include "CORE/Applications/User/ApplicationBase.h"
#include "CORE/Core/CoreFactory.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace Korvel::CORE {

class CoreUser;

/// The user program's application: owns the user core, starts it from OnInit and keeps the GUI's
/// main loop awake for the calls the core's actions post to it.
class UserApplication : public ApplicationBase {
public:
    /// Creates the core over the profile text `configuration`.
    explicit UserApplication(std::string configuration,
                             std::shared_ptr<CoreFactory> factory = std::make_shared<CoreFactory>());
    /// Stops the wake-up thread, then destroys the core.
    ~UserApplication() override;

    /// Starts the core and the wake-up thread; the loop stays when the last dialog closes.
    bool OnInit() override;
    /// Stops the core.
    int OnExit() override;
    /// The end of the user's session ends the process at once (status 0).
    int FilterEvent(wxEvent& event) override;

    /// The core (tests reach its configuration through it).
    CoreUser& Core() { return *_core; }

private:
    /// Every 50 ms wakes the main loop, which then runs the calls posted to it (never this thread:
    /// the toolkit's windows belong to the main thread).
    void RunWxPendingEvents();

    std::unique_ptr<CoreUser> _core;
    std::atomic<bool> _running{true};
    std::thread _pendingEventsThread;
};

/// The "user-mode" entry: refuses root, reads "agent_config.bin" beside the executable, runs the
/// application; the exit status (-1 when refused).
int RunAsUser(int argc, char** argv, std::shared_ptr<CoreFactory> factory);

}  // namespace Korvel::CORE
